/*
 * Turns DOC painting operators into PDF content for one IContent, writing through the base writer
 * into a memory stream that the destructor hands to the content. Append picks the method for an
 * operator; that method first checks its parameters, then puts colours, transparency and text
 * settings into the pending graphics state, and then calls the writer to paint. Most refusals are
 * exceptions from the Check and Require helpers, while an object of the wrong class or of another
 * document is in several places reported as an invalid argument and its operator or fragment left
 * out. Checks come before settings so that a refused operator does not colour what follows it.
 */
#include "pdfdoc/pdfdocgenerator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "content/pdfcontentreader.h"
#include "pdfdoc/pdfdocdefinitions.h"
#include "pdfdoc/pdfdocfailures.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdocfont.h"
#include "zidive/pdfdoc/pdfdocform.h"
#include "zidive/pdfdoc/pdfdocfunction.h"
#include "zidive/pdfdoc/pdfdocpath.h"
#include "zidive/pdfdoc/pdfdocpattern.h"
#include "zidive/pdfdoc/pdfdocsoftmask.h"

namespace PDFDOC {

namespace {

constexpr TPDFErrorCode kInvalidArgument = 0x80300052;  // "The specified argument %argument% is invalid."

constexpr const char* kNotFinite = "Content generator: a number that is not finite cannot be written.";

// A paint counts as present when it has a colour space or a pattern. With neither, SetFillParams
// and SetStrokeParams do nothing, and paths and text are painted without that fill or stroke.
bool HasPaint(const DOC::CPaint& paint) {
    return paint.m_pColorSpace != nullptr || paint.m_pPattern != nullptr;
}

// Null both for a paint without a colour space and for one whose space is of another class. For
// coloured content CheckPaint refuses either, except that a pattern may stand without a space.
PDF::CColorSpace* PdfColorSpaceOf(const DOC::CPaint& paint) {
    return dynamic_cast<PDF::CColorSpace*>(paint.m_pColorSpace.Get());
}

// Keeps the count within the component array, so that loops over it stay in bounds: a count of -1
// is taken as 0, and one above kMaxComponents as kMaxComponents.
int CountOf(const DOC::CColor& color) {
    return std::clamp<int>(color.m_count, 0, DOC::CColor::kMaxComponents);
}

// With a count of 0 this is true and nothing is read, so the data pointer of an empty vector may
// be passed.
bool AllFinite(const double* values, std::size_t count) {
    return std::all_of(values, values + count, [](double value) { return std::isfinite(value); });
}

bool IsFinite(const DOC::CColor& color) {
    return AllFinite(color.m_components, static_cast<std::size_t>(CountOf(color)));
}

// Smoothness may be any negative number (not set), not only -1.
bool IsFinite(const DOC::CPaint& paint) {
    // For smoothness just NaN and plus infinity are refused. Every negative value passes, minus
    // infinity too, because SetPaint copies a smoothness only when it is 0 or more.
    return IsFinite(paint.m_color) && std::isfinite(paint.m_transparency.m_dAlpha) &&
           !std::isnan(paint.m_dSmoothness) && paint.m_dSmoothness != INFINITY;
}

bool IsFinite(const DOC::CStrokeShape& shape) {
    return std::isfinite(shape.m_dLineWidth) && std::isfinite(shape.m_dMiterLimit) &&
           std::isfinite(shape.m_dDashPhase) && AllFinite(shape.m_dashArray.data(), shape.m_dashArray.size());
}

bool IsFinite(const ZAZ::CTransformMatrix& m) {
    const double values[] = {m.a, m.b, m.c, m.d, m.e, m.f};
    return AllFinite(values, 6);
}

bool IsFinite(const ZAZ::CPath& vertices) {
    return std::all_of(vertices.begin(), vertices.end(), [](const ZAZ::CVertex& vertex) {
        return std::isfinite(vertex.x) && std::isfinite(vertex.y);
    });
}

// Leaves by an exception, so callers must run this before they change the pending state.
void RequireFinite(bool finite) {
    if (!finite) ThrowFatal(kNotFinite);
}

// Values PDF has no operand for, which the writer would write as invalid
// content or leave out without a word.
void RequireWritable(bool writable) {
    if (!writable) ThrowFatal("Content generator: a value outside the range PDF can write is refused.");
}

// Both ends are included. It takes plain ints, so that an enum holding a number outside its named
// values is caught as well.
bool InRange(int value, int first, int last) {
    return value >= first && value <= last;
}

// Readers of content take at most PDF::CGraphicsState::kMaxDash dash
// lengths, and the writer keeps no more.
void CheckShape(const DOC::CStrokeShape& shape) {
    // Finiteness is tested first, so the comparisons below see no NaN. Dash lengths that are
    // negative or all zero are not refused here: SetStrokeShape replaces them with a solid line.
    RequireFinite(IsFinite(shape));
    RequireWritable(InRange(shape.m_nLineCap, 0, 2) && InRange(shape.m_nLineJoin, 0, 2) &&
                    shape.m_dLineWidth >= 0 &&
                    shape.m_dashArray.size() <= static_cast<std::size_t>(PDF::CGraphicsState::kMaxDash));
}

// Flatness tolerances PDF allows.
constexpr double kMaxFlatness = 100;

// Lengths that readers accept: none negative, not all zero; an empty array
// is a solid line.
bool IsValidDash(const std::vector<double>& dash) {
    // For example, {3, 0} is accepted, {0, 0} and {-1, 2} are not, and an empty array is accepted
    // before the other tests, since any_of is false for no elements.
    return dash.empty() ||
           (std::none_of(dash.begin(), dash.end(), [](double length) { return length < 0; }) &&
            std::any_of(dash.begin(), dash.end(), [](double length) { return length > 0; }));
}

// The content's resources, with a dictionary made when it has none.
PDF::CResources& ResourcesOf(IContent* content) {
    // The reference goes straight to the base class constructor, which has no way to take a
    // missing dictionary; the exception therefore stops the generator from being built at all.
    PDF::CResources* resources = content->GetResources(true);
    if (resources == nullptr) ThrowFatal("Content generator: the content has no resources.");
    return *resources;
}

// The writer's operators return false when they fail. This turns that into an exception, so that a
// path or text object is not continued after an operator that was not written.
void Throw(bool written) {
    if (!written) throw FatalError();
}

// The numbers of a fragment, which the writer would print as 0 (NaN) or
// as the largest float (infinities), and what PDF has no operand for.
void CheckFragment(const DOC::CTextFragmentParams& fragment) {
    const double numbers[] = {fragment.m_dFontSize,          fragment.m_dCharSpacing, fragment.m_dWordSpacing,
                              fragment.m_dHorizontalScaling, fragment.m_dTextRise,    fragment.m_dFlatness};
    // Adjustments sit inside the text rather than among the fragment's own numbers, and are
    // written as operands too, so they are tested with them.
    const std::vector<double>& adjustments = fragment.m_text.GetAdjustments();
    RequireFinite(IsFinite(fragment.m_textMatrix) && AllFinite(numbers, std::size(numbers)) &&
                  AllFinite(adjustments.data(), adjustments.size()));
    // The paints of the fragment are not looked at here; SetPaint checks them when the fragment is
    // shown, which is after the text object was opened.
    RequireWritable(InRange(fragment.m_eIntent, 0, 3) && fragment.m_dFlatness >= 0 &&
                    fragment.m_dFlatness <= kMaxFlatness);
}

// The rendering mode of the paints present: fill 0, stroke 1, both 2,
// neither 3 (invisible), each plus 4 for a clip.
int RenderingModeOf(bool fills, bool strokes, bool clips) {
    // For example, fill and stroke with a clip give 2 + 4 = 6, and a clip without paint gives 3 +
    // 4 = 7, which adds the glyphs to the clip and draws nothing.
    const int paint = fills ? (strokes ? 2 : 0) : (strokes ? 1 : 3);
    return clips ? paint + 4 : paint;
}

// The kind must be set along with the string: ShowFragmentText looks at it to decide whether the
// next string can be joined to this one. The codes are copied with their length, so a zero byte
// among them does not end the string.
PDF::CContentOperand StringOperand(const unsigned char* codes, std::uint64_t length) {
    PDF::CContentOperand operand;
    operand.m_kind = PDF::CScanner::eTokenString;
    operand.m_string.Copy(codes, length);
    return operand;
}

struct CPoint {
    double x = 0, y = 0;
};

// The control point two thirds of the way from p to q.
CPoint TwoThirds(const CPoint& p, const CPoint& q) {
    return {p.x + 2.0 / 3.0 * (q.x - p.x), p.y + 2.0 / 3.0 * (q.y - p.y)};
}

// The document's plug, into which Append plugs the generator's context; none
// for a generator that reports to that plug itself (as the assembly layer's
// does), whose errors reach the document's context through it already.
ZAZ::CObjectPtr<ZAZ::CErrorContextPlug> PlugFor(const CDocument& document,
                                                const ZAZ::IErrorContext* context) {
    ZAZ::CObjectPtr<ZAZ::CErrorContextPlug> plug = document.GetErrorContextPlug();
    if (plug.Get() == context) return {};
    return plug;
}

}  // namespace

// The document and the content must not be null: PlugFor dereferences the first and ResourcesOf
// the second while the members are being set up. The document is held under more than one type, as
// ownership is compared through CResources pointers and fonts name their document as a PDF one.
CContentGenerator::CContentGenerator(CDocument* document, IContent* content, ZAZ::IErrorContext* context,
                                     ZAZ::IBasicStream<unsigned char>* stream)
    : PDF::CContentGeneratorEx(document, ResourcesOf(content), stream),
      m_pDocumentResources(document),
      m_pPdfDocument(document),
      m_pContentObject(dynamic_cast<ZAZ::IObject*>(content)),
      m_pContent(content),
      m_pErrorContext(context),
      m_pPlug(PlugFor(*document, context)),
      m_pStream(stream) {}

CContentGenerator::~CContentGenerator() {
    // The writer has to finish the stream before its bytes are handed over, so this comes ahead of
    // the rewind and of SetContent.
    EndStream();
    try {
        // The content is stored here and nowhere earlier in this class, so whoever needs it must
        // release the generator first. An exception leaving a destructor would end the program,
        // hence failures to store are logged and go no further.
        m_pStream->Reset();
        if (!m_pContent->SetContent(m_pStream.Get()))
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Content generator: the content could not be stored.");
    } catch (...) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Content generator: storing the content failed.");
    }
}

// Makes a generator over its own empty memory stream, with the graphics state marked as not
// inherited before anything can be written. The caller receives a counted pointer, and the content
// gets its bytes when the last one is released.
ZAZ::CObjectPtr<CContentGenerator> CContentGenerator::CreateUninherited(CDocument* document,
                                                                        IContent* content,
                                                                        ZAZ::IErrorContext* context) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream = new ZAZ::CMemoryStream(0, kStreamBlockSize);
    const ZAZ::CObjectPtr<CContentGenerator> generator =
        new CContentGenerator(document, content, context, stream.Get());
    generator->SetGSInherited(false);
    return generator;
}

// Gives the object a stream of a single space, which is white space in PDF content and so paints
// nothing. The stream is reset between writing and encoding, so that Encode reads from its first
// byte.
void CContentGenerator::SetPlaceholderContent(PDF::CObject& object) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> placeholder = new ZAZ::CMemoryStream(0, kStreamBlockSize);
    placeholder->Write(reinterpret_cast<const unsigned char*>(" "), 1);
    placeholder->Reset();
    object.Encode(placeholder.Get(), nullptr, PDF::CObjectPtr());
}

// ---------------------------------------------------------------- operators

void CContentGenerator::Append(DOC::CTempOperator op) {
    // The plug is in force for this one call and is taken out again on every way out, an exception
    // included.
    ZAZ::CErrorContextPlugGuard plugged(m_pPlug, m_pErrorContext);
    switch (op.GetKind()) {
        case DOC::COperator::eNone:
            return;
        case DOC::COperator::eSave:
            Throw(Save());
            return;
        case DOC::COperator::eRestore:
            Throw(Restore());
            return;
        case DOC::COperator::eModifyTransform:
            // A matrix with a NaN or an infinity is refused before CTM sees it. Here and in the
            // cases below, an operator whose parameters are null writes nothing.
            if (const ZAZ::CTransformMatrix* matrix = op.GetMatrix()) {
                RequireFinite(IsFinite(*matrix));
                CTM(*matrix);
            }
            return;
        case DOC::COperator::ePaintPath:
            if (const DOC::CPaintPathParams* params = op.GetPaintPath()) PaintPath(*params);
            return;
        case DOC::COperator::ePaintImage:
            if (const DOC::CPaintImageParams* params = op.GetPaintImage()) PaintImage(*params);
            return;
        case DOC::COperator::ePaintImageMask:
            if (const DOC::CPaintImageMaskParams* params = op.GetPaintImageMask()) PaintImageMask(*params);
            return;
        case DOC::COperator::ePaintGroup:
            if (const DOC::CPaintGroupParams* params = op.GetPaintGroup()) PaintGroup(*params);
            return;
        case DOC::COperator::ePaintShading:
            if (const DOC::CPaintShadingParams* params = op.GetPaintShading()) PaintShading(*params);
            return;
        case DOC::COperator::ePaintText:
            if (const DOC::CPaintTextParams* params = op.GetPaintText()) PaintText(*params);
            return;
        default:
            // A kind that is not known is logged and skipped, so the operators after it are still
            // written.
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "TODO: Content generator: {:d} (unknown)",
                           static_cast<int>(op.GetKind()));
            return;
    }
}

// ------------------------------------------------------------------- paints

void CContentGenerator::CheckPaint(const DOC::CPaint& paint) const {
    // Changes nothing, so it can be called for every paint of an operator before the first is set.
    // SetPaint calls it again itself, which covers callers that did not.
    RequireFinite(IsFinite(paint));
    const DOC::CTransparency& transparency = paint.m_transparency;
    RequireWritable(InRange(transparency.m_eBlendMode, 0, 15) && InRange(transparency.m_eAlphaSource, 0, 1) &&
                    InRange(paint.m_eOverprint, 0, 2));
    CheckSoftMask(transparency.m_pSoftMask.Get());
    // Uncoloured content has rules of its own for colour, but the transparency and overprint
    // values above are written for it too and have been checked by now.
    if (!m_pContent->IsColored()) return CheckUncolored(paint);
    if (paint.m_pPattern != nullptr) {
        // A pattern with a colour space goes on to the checks below, because that space becomes
        // the base of a Pattern space and its components are written as tints.
        CheckPattern(paint);
        if (paint.m_pColorSpace == nullptr) return;
    }
    // A Pattern space is painted with a pattern only; a space other than the
    // device ones is named through its definition, without which the
    // writer would leave the space unwritten and its colour in another.
    PDF::CColorSpace* space = PdfColorSpaceOf(paint);
    if (space == nullptr || space->GetType() == DOC::IColorSpace::ePattern) ThrowFatal(kNotCopied);
    const PDF::CObjectPtr& definition = *space;
    if (dynamic_cast<DOC::IDeviceColorSpace*>(space) == nullptr && definition == nullptr)
        ThrowFatal(kNotCopied);
    // The operands must match the space exactly: a DeviceRGB space with a count of 4 is refused,
    // as the reader would take the wrong number of components.
    if (space->GetComponentsPerPixel() != paint.m_color.m_count)
        ThrowFatal("Content generator: a colour without the components of its colour space is refused.");
}

// A pattern of another document would be named as a reference into its
// file; an uncoloured one needs the space its tints are in.
void CContentGenerator::CheckPattern(const DOC::CPaint& paint) const {
    const auto* pattern = dynamic_cast<const CPattern*>(paint.m_pPattern.Get());
    // Three things are needed: a pattern of this layer's class, a PDF object to name in the
    // resources, and the same document. Both sides are compared as CResources pointers, so the
    // same base of the document is compared.
    if (pattern == nullptr || pattern->GetObject() == nullptr ||
        static_cast<const CResources*>(pattern->GetDocument()) != m_pDocumentResources)
        ThrowFatal(kNotCopied);
    const auto* tiling = dynamic_cast<const CTilingPattern*>(pattern);
    // A coloured tiling pattern or a shading pattern carries its own colours and may come without
    // a space.
    if (paint.m_pColorSpace == nullptr && tiling != nullptr && !tiling->IsColored())
        ThrowFatal(
            "Content generator: an uncolored pattern without the color space of its tints is refused.");
}

// A mask of another document would be named as a reference into its file;
// one whose matrix has no inverse cannot be laid out.
void CContentGenerator::CheckSoftMask(const DOC::ISoftMask* mask) const {
    if (mask == nullptr) return;
    const auto* adapter = dynamic_cast<const CSoftMask*>(mask);
    if (adapter == nullptr || adapter->GetObject() == nullptr || adapter->GetForm() == nullptr ||
        static_cast<const CResources*>(adapter->GetForm()->GetDocument()) != m_pDocumentResources)
        ThrowFatal("Content generator: soft mask was not copied");
    // Invert is tried on a copy, so the mask keeps its matrix. A matrix that flattens everything
    // onto a line, such as one with a = 0 and b = 0, fails here.
    ZAZ::CTransformMatrix inverse = adapter->GetMatrix();
    RequireFinite(IsFinite(inverse));
    RequireWritable(inverse.Invert());
}

// Uncoloured content paints with the colour of where it is used: only
// "no colour" may be asked for, as nothing or as DeviceGray 0.
void CContentGenerator::CheckUncolored(const DOC::CPaint& paint) const {
    // A paint without a colour space asks for no colour and needs no more checks; SetPaint then
    // leaves the colour operators out for uncoloured content in any case.
    if (paint.m_pColorSpace == nullptr) return;
    auto* device = dynamic_cast<DOC::IDeviceColorSpace*>(paint.m_pColorSpace.Get());
    if (device == nullptr || device->GetDeviceType() != DOC::IDeviceColorSpace::eGray)
        ThrowFatal("Content generator: invalid color space used in uncolored content stream.");
    if (!(paint.m_color.m_components[0] == 0.0))
        ThrowFatal("Content generator: invalid color value used in uncolored content stream.");
}

void CContentGenerator::SetFillPaint(const DOC::CPaint& paint) {
    SetPaint(paint, false);
}

void CContentGenerator::SetStrokePaint(const DOC::CPaint& paint) {
    SetPaint(paint, true);
}

// Checks first, then sets, so a refused paint leaves the pending state as it was. Alpha and the
// overprint switch exist separately for fill and stroke. Soft mask, blend mode, alpha source,
// overprint mode and smoothness exist once, so when a fill and a stroke are set one after the
// other the later one decides them.
void CContentGenerator::SetPaint(const DOC::CPaint& paint, bool stroke) {
    CheckPaint(paint);
    // An uncoloured content stream must not contain colour operators, so just the colour is left
    // out; alpha, mask and the rest still apply.
    if (m_pContent->IsColored()) SetPaintColor(paint, stroke);
    if (stroke)
        StrokeAlpha(paint.m_transparency.m_dAlpha);
    else
        FillAlpha(paint.m_transparency.m_dAlpha);
    SetSoftMask(paint.m_transparency.m_pSoftMask.Get());
    PDF::CGraphicsState& pending = GetPendingState();
    pending.m_iBlendMode = paint.m_transparency.m_eBlendMode;
    pending.m_bAlphaIsShape = paint.m_transparency.m_eAlphaSource == DOC::eAlphaIsShape;
    SetOverprint(paint.m_eOverprint, stroke);
    // A negative smoothness means not set, and the value already pending stays in force.
    if (paint.m_dSmoothness >= 0) pending.m_dSmoothness = paint.m_dSmoothness;
}

// A pattern is painted in a Pattern space: over the paint's colour space,
// whose components are its tints, or without one, where it takes none.
void CContentGenerator::SetPaintColor(const DOC::CPaint& paint, bool stroke) {
    // CheckPaint has run by now, so a null space here means a pattern without one, and a pattern
    // that is present is known to be a CPattern.
    PDF::CColorSpace* space = PdfColorSpaceOf(paint);
    PDF::CColor color(paint.m_color);
    PDF::CObjectPtr pattern;
    if (const auto* adapter = dynamic_cast<const CPattern*>(paint.m_pPattern.Get())) {
        pattern = adapter->GetObject();
        CDocument* document = adapter->GetDocument();
        // Without tints the plain Pattern space is used, and the colour is emptied so that no
        // components are written ahead of the pattern's name.
        if (space == nullptr) {
            space = document->CreateColorSpace(DOC::IColorSpace::ePattern);
            color = PDF::CColor();
        } else {
            // Builds the array form of the space, for example [/Pattern /DeviceRGB] for tints in
            // DeviceRGB, and has the pattern's document make a colour space of it.
            const PDF::CObjectPtr definition = new PDF::CArrayObject();
            definition->Add(NewName("Pattern"));
            definition->Add(DefinitionOf(space));
            space = PDF::CColorSpace::Create(document, definition);
        }
        if (space == nullptr) ThrowFatal(kNotCopied);
    }
    // The space is set ahead of the colour, since in PDF choosing a space puts the colour back to
    // that space's initial value.
    if (stroke) {
        SetStrokeColorSpace(space);
        SetStrokeColor(color, pattern);
    } else {
        SetFillColorSpace(space);
        SetFillColor(color, pattern);
    }
}

// Fill and stroke have a switch each but share one mode. Turning overprint off leaves the mode
// alone, so switching it off for the stroke does not disturb what the fill asked for.
void CContentGenerator::SetOverprint(DOC::TOverprint overprint, bool stroke) {
    PDF::CGraphicsState& pending = GetPendingState();
    (stroke ? pending.m_bStrokeOverprint : pending.m_bFillOverprint) = overprint != DOC::eOverprintOff;
    if (overprint != DOC::eOverprintOff)
        pending.m_iOverprintMode = overprint == DOC::eOverprintNonZeroMode ? 1 : 0;
}

void CContentGenerator::SetFillParams(const DOC::CFillParams& params) {
    if (!HasPaint(params.m_paint)) return;
    SetFillPaint(params.m_paint);
    SetFillMode(params.m_eFillRule == ePDFEvenOdd);
}

void CContentGenerator::SetStrokeParams(const DOC::CStrokeParams& params) {
    if (!HasPaint(params.m_paint)) return;
    // The shape is tested before the paint is set; the other way round, a bad line width would be
    // refused with the stroke's colour already pending.
    CheckShape(params.m_shape);
    SetStrokePaint(params.m_paint);
    SetStrokeShape(params.m_shape);
}

// Expects a shape that CheckShape has accepted: the casts and lengths here rely on the dash count
// and the cap and join values being in range.
void CContentGenerator::SetStrokeShape(const DOC::CStrokeShape& shape) {
    GetPendingState().m_bStrokeAdjustment = shape.m_bStrokeAdjustment;
    LineWidth(shape.m_dLineWidth);
    LineCap(shape.m_nLineCap);
    LineJoin(shape.m_nLineJoin);
    // The miter limit has an effect on miter joins alone, so for round and bevel joins the pending
    // limit is left as it is.
    if (shape.m_nLineJoin == ePDFMiterJoin) MiterLimit(shape.m_dMiterLimit);
    if (IsValidDash(shape.m_dashArray)) {
        DashPattern(shape.m_dashArray.data(), static_cast<int>(shape.m_dashArray.size()), shape.m_dDashPhase);
    } else {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Content generator: dash lengths negative or all zero; a solid line is written.");
        DashPattern(nullptr, 0, 0);
    }
}

// --------------------------------------------------- transparency and state

bool CContentGenerator::GetTransferObjects(const DOC::CTransferFunction& functions,
                                           PDF::CObjectPtr (&objects)[4]) const {
    // An empty place leaves its object null, which SetTransferObjects later reads as no function.
    // A function of another class or document is reported and ends the loop with false, in which
    // case the objects filled so far must not be used.
    for (int i = 0; i < 4; ++i) {
        const DOC::IFunction* function = functions.m_functions[i].Get();
        if (function == nullptr) continue;
        const auto* adapter = dynamic_cast<const CFunction*>(function);
        if (adapter == nullptr || adapter->GetOwner() != m_pDocumentResources) {
            ReportInvalidArgument("transfer function");
            return false;
        }
        objects[i] = adapter->GetObject();
    }
    return true;
}

// With a function that is refused, the transfer functions already pending stay in force.
// PaintTextFragment uses this form, so its text is still shown; the other painting methods call
// GetTransferObjects themselves and leave the operator out.
void CContentGenerator::SetTransferFunctions(const DOC::CTransferFunction& functions) {
    PDF::CObjectPtr objects[4];
    if (GetTransferObjects(functions, objects)) SetTransferObjects(objects);
}

void CContentGenerator::SetTransferObjects(const PDF::CObjectPtr (&functions)[4]) {
    PDF::CObjectPtr& pending = GetPendingState().m_pTR;
    // Compares the objects by pointer, not by content. Four times the same function f is written
    // as f alone, and four nulls make the pending entry null; {f, null, null, null} goes on to the
    // array below and becomes [f /Identity /Identity /Identity].
    if (std::all_of(functions, functions + 4,
                    [&](const PDF::CObjectPtr& f) { return f.Get() == functions[0].Get(); })) {
        pending = functions[0];
        return;
    }
    // An entry without a function keeps its component as it is.
    pending = new PDF::CArrayObject();
    for (const PDF::CObjectPtr& function : functions)
        pending->Add(function != nullptr ? function : PDF::CObjectPtr(new PDF::CNameObject("Identity")));
}

// The writer keeps one layout per mask object: a mask already pending stays
// as it was laid out.
void CContentGenerator::SetSoftMask(const DOC::ISoftMask* mask) {
    // The check also guarantees the class, so the reference cast below cannot fail for a mask that
    // is not null. A null mask is set as well, which removes the one that was pending.
    CheckSoftMask(mask);
    if (mask == nullptr) return SetSMask(PDF::CObjectPtr());
    const auto& adapter = dynamic_cast<const CSoftMask&>(*mask);
    if (adapter.GetObject().Get() == GetPendingState().m_pSoftMask.Get()) return;
    SetSMask(adapter.GetObject(), adapter.GetMatrix());
}

// Copies the values whose bits are in the mask into the pending state and leaves the rest alone.
// PaintGroup uses it to restore what a form took from its surroundings. All the numbers are tested
// before the first is set, so an exception from these tests leaves nothing half copied.
void CContentGenerator::SetGraphicsState(const CGraphicsState& state, CGraphicsState::TParam mask) {
    using S = CGraphicsState;
    auto has = [mask](S::TParam bit) { return (mask & bit) != 0; };
    const CPaint& fill = state.m_fill;
    const CPaint& stroke = state.m_stroke;
    const DOC::CStrokeShape& shape = state.m_strokeShape;
    const CTextParams& text = state.m_textParams;
    // Pairs each number with its bit, so that a bad value in a field that was not asked for does
    // not refuse the rest. Smoothness goes in as NAN or 0, because a negative value that means not
    // set has to pass.
    const std::pair<S::TParam, double> numbers[] = {
        {S::eFlatness, state.m_dFlatness},
        {S::eFillAlpha, fill.m_dAlpha},
        {S::eStrokeAlpha, stroke.m_dAlpha},
        {S::eLineWidth, shape.m_dLineWidth},
        {S::eMiterLimit, shape.m_dMiterLimit},
        {S::eDashPattern, shape.m_dDashPhase},
        {S::eCharacterSpacing, text.m_dCharacterSpacing},
        {S::eWordSpacing, text.m_dWordSpacing},
        {S::eHorizontalScaling, text.m_dHorizontalScaling},
        {S::eFontSize, text.m_dFontSize},
        {S::eTextRise, text.m_dTextRise},
        {S::eLeading, state.m_dLeading},
        {S::eSmoothness, std::isnan(state.m_dSmoothness) ? NAN : 0.0},
    };
    for (const auto& [bit, value] : numbers) RequireFinite(!has(bit) || std::isfinite(value));
    // Colours and the dash array hold several numbers and do not fit the table, so they are tested
    // here under their own bits.
    RequireFinite((!has(S::eFillColor) || IsFinite(fill.m_color)) &&
                  (!has(S::eStrokeColor) || IsFinite(stroke.m_color)) &&
                  (!has(S::eDashPattern) || AllFinite(shape.m_dashArray.data(), shape.m_dashArray.size())));
    PDF::CGraphicsState& pending = GetPendingState();
    const CColorParams& color = state.m_colorParams;
    if (has(S::eFlatness)) FlatnessTolerance(state.m_dFlatness);
    if (has(S::eRenderingIntent))
        RenderingIntent(static_cast<PDF::TPDFRenderingIntent>(color.m_iRenderingIntent));
    if (has(S::eBlendMode)) pending.m_iBlendMode = color.m_eBlendMode;
    if (has(S::eOverprintMode)) pending.m_iOverprintMode = color.m_iOverprintMode;
    if (has(S::eAlphaSource)) pending.m_bAlphaIsShape = color.m_bAlphaIsShape;
    if (has(S::eSoftMask)) SetSMask(color.m_pSoftMask);
    if (has(S::eTransferFunction)) SetTransferObjects(color.m_pTransferFunctions);
    if (has(S::eSmoothness)) pending.m_dSmoothness = state.m_dSmoothness;
    // As in SetPaintColor, the space comes before the colour, here and for the stroke below. Each
    // has its own bit, so a colour can be set in the space already pending.
    if (has(S::eFillColorSpace)) SetFillColorSpace(fill.m_pColorSpace);
    if (has(S::eFillColor)) SetFillColor(PDF::CColor(fill.m_color), fill.m_pPattern);
    if (has(S::eFillAlpha)) FillAlpha(fill.m_dAlpha);
    if (has(S::eFillOverprint)) pending.m_bFillOverprint = fill.m_bOverprint;
    if (has(S::eStrokeColorSpace)) SetStrokeColorSpace(stroke.m_pColorSpace);
    if (has(S::eStrokeColor)) SetStrokeColor(PDF::CColor(stroke.m_color), stroke.m_pPattern);
    if (has(S::eStrokeAlpha)) StrokeAlpha(stroke.m_dAlpha);
    if (has(S::eStrokeOverprint)) pending.m_bStrokeOverprint = stroke.m_bOverprint;
    if (has(S::eStrokeAdjust)) pending.m_bStrokeAdjustment = shape.m_bStrokeAdjustment;
    if (has(S::eDashPattern))
        DashPattern(shape.m_dashArray.data(), static_cast<int>(shape.m_dashArray.size()), shape.m_dDashPhase);
    if (has(S::eLineCap)) LineCap(shape.m_nLineCap);
    if (has(S::eLineJoin)) LineJoin(shape.m_nLineJoin);
    if (has(S::eLineWidth)) LineWidth(shape.m_dLineWidth);
    if (has(S::eMiterLimit)) MiterLimit(shape.m_dMiterLimit);
    if (has(S::eCharacterSpacing)) CharacterSpacing(text.m_dCharacterSpacing);
    if (has(S::eWordSpacing)) WordSpacing(text.m_dWordSpacing);
    if (has(S::eHorizontalScaling)) HorizontalScaling(text.m_dHorizontalScaling);
    if (has(S::eLeading)) pending.m_dLeading = state.m_dLeading;
    if (has(S::eFontSize)) SetFontSize(text.m_dFontSize);
    if (has(S::eFont)) SetFont(text.m_pFont);
    if (has(S::eTextRenderingMode)) TextRenderingMode(state.m_iTextRenderingMode);
    if (has(S::eTextRise)) TextRise(text.m_dTextRise);
    if (has(S::eTextKnockout)) pending.m_bKnockout = state.m_bTextKnockout;
}

// -------------------------------------------------------------------- paths

void CContentGenerator::PaintPath(const DOC::CPaintPathParams& params) {
    const auto* path = dynamic_cast<const CPath*>(params.m_pPath.Get());
    if (path == nullptr) return ReportInvalidArgument("path");
    // Everything that refuses the operator is checked before any of it is
    // set, so that a refused operator leaves nothing pending either.
    const DOC::CPaint& fill = params.m_fill.m_paint;
    const DOC::CStrokeParams& stroke = params.m_stroke;
    const bool fills = HasPaint(fill), strokes = HasPaint(stroke.m_paint);
    // SetFillPaint and SetStrokeParams repeat these checks, but by then the fill would already be
    // pending when the stroke is refused; running them all here keeps the operator whole or
    // absent.
    if (fills) CheckPaint(fill);
    if (strokes) {
        CheckPaint(stroke.m_paint);
        CheckShape(stroke.m_shape);
    }
    PDF::CObjectPtr transfer[4];
    // The functions are turned into objects now and set further down, because a foreign one drops
    // the whole operator and that must be known before anything changes.
    if (!GetTransferObjects(params.m_transfer, transfer)) return;
    RequireFinite(std::isfinite(params.m_dFlatness) && IsFinite(path->GetVertices()));
    RequireWritable(InRange(params.m_eIntent, 0, 3) && params.m_dFlatness >= 0 &&
                    params.m_dFlatness <= kMaxFlatness);

    if (fills) {
        SetFillPaint(fill);
        SetFillMode(params.m_fill.m_eFillRule == ePDFEvenOdd);
    }
    SetStrokeParams(stroke);
    FlatnessTolerance(params.m_dFlatness);
    RenderingIntent(params.m_eIntent);
    GetPendingState().m_iBlendMode = fill.m_transparency.m_eBlendMode;
    SetTransferObjects(transfer);

    WritePath(path->GetVertices());
    // In PDF a clip is marked after the path is built and before the operator that paints it, and
    // takes effect after that operator. This step therefore cannot move before WritePath or behind
    // the painting below.
    if (params.m_bClip) {
        SetClipPathFillMode(params.m_eClipRule == ePDFEvenOdd);
        Throw(SetClipPath());
    }
    if (fills) {
        SetFillMode(params.m_fill.m_eFillRule == ePDFEvenOdd);
        Throw(strokes ? StrokeAndFillPath() : FillPath());
    } else {
        // A path that is neither filled nor stroked still has to be ended, and this is also what
        // puts a clip without paint into effect.
        Throw(strokes ? StrokePath() : EndNoPaintPath());
    }
}

// Moves, lines and cubic curves as they are; a quadratic curve (control
// point, end point) as the cubic it equals. A curve cut short by the end of
// the path is left out. A segment that follows a closed subpath without a
// move starts at that subpath's start, as PDF has it, so the move is written.
void CContentGenerator::WritePath(const ZAZ::CPath& vertices) {
    const int count = vertices.GetCount();
    // current is the point the last segment ended at, needed to turn a quadratic curve into a
    // cubic; start is where the open subpath began, needed once it is closed.
    CPoint current, start;
    bool closed = false;
    // Called ahead of each line or curve. needed is how many vertices the path must have for the
    // segment to be complete: in a path of 5, a quadratic curve whose control point is at index 4
    // needs 6 and is refused. It also writes the move that a segment after a closed subpath
    // requires.
    const auto segment = [&](int needed) {
        if (count - needed < 0) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "Content generator: a curve cut short by the end of its path is left out.");
            return false;
        }
        if (closed) Throw(Move(start.x, start.y));
        return true;
    };
    for (int i = 0; i < count; ++i) {
        const ZAZ::CVertex& vertex = vertices[i];
        const ZAZ::CVertex* end = &vertex;
        // Only the low four bits choose the kind, so the other bits of the type do not disturb the
        // choice.
        switch (vertex.type & 0x0F) {
            case ZAZ::CVertex::eMoveTo:
                Throw(Move(vertex.x, vertex.y));
                start = {vertex.x, vertex.y};
                break;
            case ZAZ::CVertex::eLineTo:
                // For a line the result needs no test: i is below count, so i + 1 vertices are
                // there. The call is made for the move after a closed subpath.
                segment(i + 1);
                Throw(Line(vertex.x, vertex.y));
                break;
            case ZAZ::CVertex::eBezier2: {
                // The path ends here, but what was written before the broken curve stays and is
                // painted by the caller.
                if (!segment(i + 2)) return;
                end = &vertices[++i];
                const CPoint q{vertex.x, vertex.y}, p2{end->x, end->y};
                // From (0, 0) with control point (3, 3) to (6, 0) the cubic's control points are
                // (2, 2) and (4, 2). Both are measured from the curve's ends towards q, so current
                // must be right, also after a close.
                const CPoint c1 = TwoThirds(current, q), c2 = TwoThirds(p2, q);
                Throw(Curve(c1.x, c1.y, c2.x, c2.y, p2.x, p2.y));
                break;
            }
            case ZAZ::CVertex::eBezier3: {
                if (!segment(i + 3)) return;
                const ZAZ::CVertex& second = vertices[i + 1];
                end = &vertices[i + 2];
                i += 2;
                Throw(Curve(vertex.x, vertex.y, second.x, second.y, end->x, end->y));
                break;
            }
            default:
                // Skips the updates below, so a vertex of another kind changes neither the current
                // point nor the closed state.
                continue;
        }
        current = {end->x, end->y};
        // A curve carries the close flag on its last vertex, which is why end is followed and not
        // the vertex the loop started from.
        closed = (end->type & ZAZ::CVertex::eClose) != 0;
        if (closed) {
            Throw(CloseSubpath());
            // Closing draws back to the start of the subpath, so the next segment begins there and
            // not at the last vertex.
            current = start;
        }
    }
}

// ------------------------------------------------------------------- images

const CImageBase* CContentGenerator::ImageOf(const DOC::IImageBase* image) const {
    // A null result has already been reported, so callers just return. An image passes when it has
    // a PDF object to draw.
    const auto* adapter = dynamic_cast<const CImageBase*>(image);
    if (adapter != nullptr && adapter->GetObject() != nullptr) return adapter;
    ReportInvalidArgument("image");
    return nullptr;
}

void CContentGenerator::PaintImage(const DOC::CPaintImageParams& params) {
    const CImageBase* image = ImageOf(params.m_pImage.Get());
    if (image == nullptr) return;
    // The checks and the transfer functions come before the first setting, so an image that is
    // refused or left out does not change the state for the next operator.
    CheckCompositing(params.m_eOverprint, params.m_eIntent, params.m_transparency);
    PDF::CObjectPtr transfer[4];
    if (!GetTransferObjects(params.m_transfer, transfer)) return;

    SetCompositing(params.m_eOverprint, params.m_eIntent, params.m_transparency);
    SetTransferObjects(transfer);
    Draw(*image);
}

void CContentGenerator::PaintImageMask(const DOC::CPaintImageMaskParams& params) {
    const CImageBase* mask = ImageOf(params.m_pMask.Get());
    if (mask == nullptr) return;
    RequireWritable(InRange(params.m_eIntent, 0, 3));
    PDF::CObjectPtr transfer[4];
    if (!GetTransferObjects(params.m_transfer, transfer)) return;

    // A mask is a stencil through which the fill paint is applied, so unlike PaintImage this sets
    // a whole paint, colour included. SetFillPaint can still refuse that paint, and therefore
    // comes before the other settings.
    SetFillPaint(params.m_paint);
    GetPendingState().m_iBlendMode = params.m_paint.m_transparency.m_eBlendMode;
    RenderingIntent(params.m_eIntent);
    SetTransferObjects(transfer);
    Draw(*mask);
}

// An inline image writes the data its dictionary describes, all its filters
// included.
void CContentGenerator::Draw(const CImageBase& image) {
    const PDF::CObjectPtr& object = image.GetObject();
    // An inline image is written into the content itself, while any other is named in the
    // resources and invoked, so its data is stored once however often it is drawn.
    if (!image.IsInline()) return InvokeXObject(object);
    if (!InlineImage(object, object->GetStream()))
        ThrowFatal("Content generator: the inline image cannot be written.");
}

// ---------------------------------------------------- shadings and groups

void CContentGenerator::ReportInvalidArgument(const char* argument) const {
    // Reports without throwing, so the caller returns and the content goes on with the next
    // operator. The property supplies the %argument% of the message.
    ZAZ::CError* error = new ZAZ::CError(kInvalidArgument);
    error->GetProperties().Add("argument", argument);
    ZAZ::IErrorContext::ReportError(m_pErrorContext, error);
}

// Tests what SetCompositing sets, for images, shadings and groups, which bring transparency
// without a paint of their own. It must be called first, as SetCompositing itself tests the soft
// mask alone.
void CContentGenerator::CheckCompositing(DOC::TOverprint overprint, DOC::TRenderingIntent intent,
                                         const DOC::CTransparency& transparency) const {
    RequireFinite(std::isfinite(transparency.m_dAlpha));
    RequireWritable(InRange(overprint, 0, 2) && InRange(intent, 0, 3) &&
                    InRange(transparency.m_eBlendMode, 0, 15) && InRange(transparency.m_eAlphaSource, 0, 1));
    CheckSoftMask(transparency.m_pSoftMask.Get());
}

void CContentGenerator::SetCompositing(DOC::TOverprint overprint, DOC::TRenderingIntent intent,
                                       const DOC::CTransparency& transparency) {
    // Images, shadings and forms are painted with the nonstroking parameters in PDF, so the
    // overprint switch and the alpha are set for the fill and the stroke's are left alone.
    SetOverprint(overprint, false);
    GetPendingState().m_iBlendMode = transparency.m_eBlendMode;
    RenderingIntent(intent);
    FillAlpha(transparency.m_dAlpha);
    SetSoftMask(transparency.m_pSoftMask.Get());
    GetPendingState().m_bAlphaIsShape = transparency.m_eAlphaSource == DOC::eAlphaIsShape;
}

void CContentGenerator::PaintShading(const DOC::CPaintShadingParams& params) {
    const auto* shading = dynamic_cast<const CShading*>(params.m_pShading.Get());
    if (shading == nullptr || shading->GetObject() == nullptr) return ReportInvalidArgument("shading");
    CheckCompositing(params.m_eOverprint, params.m_eIntent, params.m_transparency);
    // As for a paint, a negative smoothness is let through.
    RequireFinite(!std::isnan(params.m_dSmoothness) && params.m_dSmoothness != INFINITY);
    PDF::CObjectPtr transfer[4];
    if (!GetTransferObjects(params.m_transfer, transfer)) return;

    SetCompositing(params.m_eOverprint, params.m_eIntent, params.m_transparency);
    SetTransferObjects(transfer);
    // Also "not set": a shading sets what it is painted with.
    GetPendingState().m_dSmoothness = params.m_dSmoothness;
    Throw(FillWithShading(shading->GetObject()));
}

// A plain form is drawn as if its content stood where it is painted: it has
// no group of its own to apply transparency or knockout to.
void CContentGenerator::CheckPlainForm(const CForm& form, const DOC::CPaintGroupParams& params) const {
    // Both findings are logged and not refused: PaintGroup draws the form all the same, without
    // the parameters it was given.
    const DOC::CTransparency& transparency = params.m_transparency;
    if (params.m_eOverprint != DOC::eOverprintOff || params.m_eIntent != DOC::eIntentRelativeColorimetric ||
        transparency.m_dAlpha != 1 || transparency.m_eBlendMode != DOC::eBlendNormal ||
        transparency.m_pSoftMask != nullptr)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Content generator: Non-group form XObject cannot be applied with non-default "
                       "transparency parameters.");
    if (m_pContent->IsKnockout() != form.IsKnockout())
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Content generator: Non-group form XObject must have the same knockout setting as "
                       "the parent content.");
}

void CContentGenerator::PaintGroup(const DOC::CPaintGroupParams& params) {
    // The form has to belong to this document, because it is invoked as one of its objects; a form
    // of another file would be named by a reference into that file.
    auto* form = dynamic_cast<CForm*>(params.m_pGroup.Get());
    if (form == nullptr || form->GetObject() == nullptr ||
        static_cast<const CResources*>(form->GetDocument()) != m_pDocumentResources)
        return ReportInvalidArgument("group");
    const bool group = form->IsTransparencyGroup();
    // A group can be refused for its transparency, so this is checked before the form's initial
    // state goes into the pending one.
    if (group) CheckCompositing(params.m_eOverprint, params.m_eIntent, params.m_transparency);
    // What the form's content takes from where it is painted, as it was
    // where the form was read.
    SetGraphicsState(*form->GetInitialGraphicsState(), form->GetContextDependency());
    // The group's own compositing comes after the initial state and overrides it: blend mode,
    // alpha or soft mask that the form took from its surroundings would otherwise be applied to
    // the group as a whole.
    if (group)
        SetCompositing(params.m_eOverprint, params.m_eIntent, params.m_transparency);
    else
        CheckPlainForm(*form, params);
    InvokeXObject(form->GetObject());
}

// --------------------------------------------------------------------- text

void CContentGenerator::PaintText(const DOC::CPaintTextParams& params) {
    // Every fragment's numbers are tested before the object is opened, so a NaN in the last one
    // stops the text before the first is shown. Null entries are passed over here and below.
    for (const auto& fragment : params.m_fragments) {
        if (fragment != nullptr) CheckFragment(*fragment);
    }
    // PDF has knockout apply to whole text objects and forbids changing it inside one, so it is
    // set before BeginText.
    GetPendingState().m_bKnockout = params.m_bTextKnockout;
    // One soft mask for the whole object, set before it opens: the first
    // fragment's, of the paint that paints it.
    const DOC::CTextFragmentParams* first =
        params.m_fragments.empty() ? nullptr : params.m_fragments[0].get();
    // The fill is preferred and the stroke's mask is used when there is no fill. When the first
    // entry is null or has no paint, the mask already pending stays.
    if (first != nullptr && HasPaint(first->m_fill.m_paint))
        SetSoftMask(first->m_fill.m_paint.m_transparency.m_pSoftMask.Get());
    else if (first != nullptr && HasPaint(first->m_stroke.m_paint))
        SetSoftMask(first->m_stroke.m_paint.m_transparency.m_pSoftMask.Get());
    BeginText();
    // What follows a refused fragment must not land inside the object.
    try {
        for (const auto& fragment : params.m_fragments) {
            if (fragment == nullptr) continue;
            // A fragment whose font is refused is left out by itself; FontOf has reported it, and
            // the fragments after it are still shown.
            if (PDF::CFont* font = FontOf(fragment->m_pFont.Get())) PaintTextFragment(*fragment, font);
        }
    } catch (...) {
        // Closes the text object and passes the exception on, so that the caller still learns of
        // the refusal.
        EndText();
        throw;
    }
    EndText();
}

// Returns the PDF font behind the adapter if it belongs to this generator's document, and
// otherwise null after logging and reporting.
PDF::CFont* CContentGenerator::FontOf(const DOC::IFont* font) const {
    const auto* adapter = dynamic_cast<const CFont*>(font);
    PDF::CFont* pdfFont = adapter != nullptr ? adapter->GetPdfFont() : nullptr;
    if (pdfFont != nullptr && pdfFont->GetDocument() == m_pPdfDocument) return pdfFont;
    // Its codes shown in the font in force would be other text, and with no
    // font in force the text would have none.
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Content generator: font was not copied");
    ReportInvalidArgument("font");
    return nullptr;
}

// Sets everything the fragment depends on and then shows its strings. It must run between
// BeginText and EndText. The text matrix replaces the one before it, so each fragment is placed
// independently of where the last one ended.
void CContentGenerator::PaintTextFragment(const DOC::CTextFragmentParams& fragment, PDF::CFont* font) {
    TextMatrix(fragment.m_textMatrix);
    const DOC::CPaint& fill = fragment.m_fill.m_paint;
    const bool fills = HasPaint(fill), strokes = HasPaint(fragment.m_stroke.m_paint);
    if (fills) {
        SetFillPaint(fill);
        SetFillMode(fragment.m_fill.m_eFillRule == ePDFEvenOdd);
    }
    SetStrokeParams(fragment.m_stroke);
    FlatnessTolerance(fragment.m_dFlatness);
    RenderingIntent(fragment.m_eIntent);
    GetPendingState().m_iBlendMode = fill.m_transparency.m_eBlendMode;
    SetTransferFunctions(fragment.m_transfer);
    // The mode is worked out from the paints that are present, so a fragment with neither is
    // written as invisible text and not dropped.
    TextRenderingMode(RenderingModeOf(fills, strokes, fragment.m_bClip));
    SetFontSize(fragment.m_dFontSize);
    SetFont(font);
    CharacterSpacing(fragment.m_dCharSpacing);
    WordSpacing(fragment.m_dWordSpacing);
    HorizontalScaling(fragment.m_dHorizontalScaling);
    TextRise(fragment.m_dTextRise);
    ShowFragmentText(fragment.m_text);
}

// Strings without an adjustment between them are one string: the writer
// would separate them with a 0.
void CContentGenerator::ShowFragmentText(const DOC::CText& text) {
    const std::vector<double>& adjustments = text.GetAdjustments();
    const int count = text.GetCount();
    // Without adjustments all strings are joined and shown by the simple operator, for example
    // (AB) for "A" and "B".
    if (adjustments.empty()) {
        PDF::CString codes;
        for (int i = 0; i < count; ++i) codes.Add(text.GetString(i), text.GetLength(i));
        return ShowText(codes);
    }
    std::vector<PDF::CContentOperand> elements;
    for (int i = 0; i < count; ++i) {
        // Adjustment i stands before string i, and strings past the end of the list count as
        // having 0. With strings A, B, C and adjustments {0, -50} the elements become (A) -50
        // (BC).
        const double adjustment = static_cast<std::size_t>(i) < adjustments.size() ? adjustments[i] : 0;
        if (adjustment != 0) elements.emplace_back(adjustment);
        // A new string element is needed at the start and after a number; otherwise the codes are
        // added to the string before. The test for empty comes first, as back() must not be called
        // on an empty vector.
        if (elements.empty() || elements.back().m_kind != PDF::CScanner::eTokenString)
            elements.push_back(StringOperand(text.GetString(i), text.GetLength(i)));
        else
            elements.back().m_string.Add(text.GetString(i), text.GetLength(i));
    }
    Throw(ShowTextWithAdjustment(elements.data(), static_cast<int>(elements.size())));
}

}  // namespace PDFDOC
