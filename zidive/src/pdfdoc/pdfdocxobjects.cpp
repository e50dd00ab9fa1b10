// The operators of the adapter's content interpreter that paint external
// objects or group content: Do with forms and images, sh, inline images,
// marked and optional content, and the glyph metrics of glyph procedures.
//
// A missing XObject and a form that paints itself are reported and their Do
// skipped, as a missing resource is elsewhere in the switch; an inline image
// whose samples fall far short of its size is reported and not painted.
#include <algorithm>

#include "file/pdfindirect.h"
#include "pdfdoc/pdfdocoperators.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdfstream.h"
#include "zidive/image/pdfimage.h"
#include "zidive/object/pdfcontent.h"

namespace PDFDOC {

namespace {

using namespace Operators;
using TToken = PDF::CScanner::TToken;
using TParam = CGraphicsState::TParam;

constexpr TPDFErrorCode kUnknownXObject = 0x8041050F;  // "The name %name% of a xobject resource is unknown."
constexpr TPDFErrorCode kFormContainsItself = 0x8041080E;  // "The form xobject %name% contains itself."
// "The image's sample stream's computed length %l1% is different to the
// actual length %l2%."
constexpr TPDFErrorCode kImageLength = 0x80410218;

// Overprint mode, alpha source, soft mask and transfer function.
constexpr TParam kOverprintToTransfer = CGraphicsState::eOverprintMode | CGraphicsState::eAlphaSource |
                                        CGraphicsState::eSoftMask | CGraphicsState::eTransferFunction;
// What an image or a shading reads of the state besides its paint.
constexpr TParam kImageParams = CGraphicsState::eRenderingIntent | CGraphicsState::eBlendMode |
                                CGraphicsState::eFillAlpha | CGraphicsState::eFillOverprint |
                                kOverprintToTransfer;

// Inline images are meant for a few kilobytes of samples; decoded data are
// held in memory, so a filter that expands a short stream without end
// (a Flate bomb) is cut here, and the image is not painted.
constexpr unsigned long long kMaxInlineSamples = 64ull << 20;
// Samples that end early are padded with zeros when the shortfall is small:
// at most this much and kMaxPaddedShare of the size. A few bytes lost at the
// end of real data leave the image recognisable; a short stream under a
// claimed size of gigabytes would otherwise be padded into gigabytes.
constexpr unsigned long long kMaxPadding = 1ull << 20;
constexpr unsigned long long kMaxPaddedShare = 10;  // per cent
// The blocks inline samples are held in.
constexpr unsigned long kInlineDataBlock = 8192;

bool IsFiltered(const PDF::CObjectPtr& image) {
    return image->GetEntry("Filter") != nullptr || image->GetEntry("F") != nullptr;
}

bool MayPad(unsigned long long expected, unsigned long long got) {
    const unsigned long long shortfall = expected - got;
    // The product stays small: the shortfall is at most kMaxPadding.
    return shortfall <= kMaxPadding && shortfall * 100 / kMaxPaddedShare <= expected;
}

}  // namespace

// ------------------------------------------------------------- XObjects

int CContentStreamParser::InvokeXObject() {
    int result = 0;
    const char* name = TopName(result);
    if (name == nullptr || !IsVisible()) return result;
    const PDF::CObjectPtr xobject = m_resources.GetXObject(m_pDocument, name);
    const PDF::CObjectPtr oc = PDF::Entry(xobject, "OC");
    if (oc != nullptr && m_pDocument != nullptr && !m_pDocument->DetermineOcVisibility(oc)) return 1;
    const PDF::CObjectPtr subtype = PDF::Entry(xobject, "Subtype");
    if (PDF::NameIs(subtype, "Form")) {
        PaintFormXObject(xobject, name);
    } else if (PDF::NameIs(subtype, "Image")) {
        PDF::CImage image(xobject, m_pDocument);
        PaintImageXObject(image, false, "Ignoring image paint operator in uncolored content stream.");
    } else {
        ReportName(kUnknownXObject, name);
    }
    return 1;
}

void CContentStreamParser::PaintFormXObject(const PDF::CObjectPtr& form, const char* name) {
    if (form->IsLocked()) return ReportName(kFormContainsItself, name);
    const PDF::CObjectLockGuard lock(form, false);
    const CGraphicsState& state = m_stack.GetCurrent();
    if (m_pHandler == nullptr) return;
    if (PDF::IsDictionary(PDF::Entry(form, "Group"))) {
        m_pHandler->PaintGroup(m_resources, form, state, state.m_fill.m_bOverprint, state.m_colorParams,
                               state.m_fill.m_dAlpha);
    } else {
        m_pHandler->PaintForm(m_resources, form, state);
    }
}

void CContentStreamParser::PaintImageXObject(PDF::CImage& image, bool inlineImage, const char* what) {
    if (image.IsImageMask()) return PaintImageMask(image, inlineImage);
    if (!m_bColored) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, what);
        return;
    }
    m_stack.Use(kImageParams);
    if (m_pHandler != nullptr)
        m_pHandler->PaintImage(m_resources, image, m_stack.m_fill.m_bOverprint, m_stack.m_colorParams,
                               m_stack.m_fill.m_dAlpha, inlineImage);
}

void CContentStreamParser::PaintImageMask(PDF::CImage& image, bool inlineImage) {
    m_stack.Use(TParam{CGraphicsState::eFillPaint} | CGraphicsState::eRenderingIntent |
                CGraphicsState::eBlendMode | kOverprintToTransfer);
    const CPaint& paint = m_bColored ? m_stack.m_fill : m_stack.GetUncoloredPaint();
    const double smoothness =
        IsShadingPattern(m_stack.m_fill.m_pPattern) ? m_stack.GetSmoothnessTolerance() : -1;
    if (m_pHandler != nullptr)
        m_pHandler->PaintImageMask(m_resources, image, paint, m_stack.m_colorParams, smoothness, inlineImage);
}

// --------------------------------------------------------------- shading

int CContentStreamParser::PaintShadingOperator() {
    int result = 0;
    const char* name = TopName(result);
    if (name == nullptr || !IsVisible()) return result;
    const PDF::CObjectPtr shading = m_resources.GetShading(m_pDocument, name);
    m_stack.Use(kImageParams | CGraphicsState::eSmoothness);
    if (m_pHandler != nullptr)
        m_pHandler->PaintShading(m_resources, shading, m_stack.m_fill.m_bOverprint, m_stack.m_colorParams,
                                 m_stack.m_fill.m_dAlpha, m_stack.m_dSmoothness);
    return 1;
}

// --------------------------------------------------------- inline images

int CContentStreamParser::InlineImage() {
    PDF::CScanner& scanner = GetScanner();
    const PDF::CObjectPtr image = ReadInlineDictionary();
    if (scanner.m_token != Op("ID")) return TooFewOperands();
    ResolveInlineColorSpace(image);
    const long long start = scanner.ScanToStartOfImage();
    const unsigned long long expected = PDF::CImage(image, m_pDocument).GetImageSize();
    const long long end = FindInlineDataEnd(start, image, expected);
    if (end < 0) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Error with inline image");
        return TooFewOperands();
    }
    if (IsVisible()) {
        const TInlineSamples taken = TakeInlineSamples(image, start, end, expected);
        if (taken == TInlineSamples::eUndecodable) return TooFewOperands();
        if (taken == TInlineSamples::eTaken) {
            PDF::CImage samples(image, m_pDocument);
            PaintImageXObject(samples, true, "Ignoring inline image in uncolored content stream.");
        }
    }
    // Reading goes on after "EI".
    Seek(end);
    scanner.GetToken();
    return 0;
}

void CContentStreamParser::ResolveInlineColorSpace(const PDF::CObjectPtr& image) {
    if (image->GetEntry("CS") == nullptr && image->GetEntry("ColorSpace") != nullptr) {
        image->AddEntry("CS", image->GetEntry("ColorSpace"));
        image->DeleteEntry("ColorSpace");
    }
    const char* name = PDF::NameOf(image->GetEntry("CS"));
    const PDF::CObjectPtr resource =
        name != nullptr ? m_resources.GetResource("ColorSpace", name) : PDF::CObjectPtr();
    if (resource != nullptr) image->AddEntry("CS", resource);
}

long long CContentStreamParser::FindInlineDataEnd(long long start, const PDF::CObjectPtr& image,
                                                  unsigned long long expected) {
    PDF::CScanner& scanner = GetScanner();
    // Unfiltered samples of known size end where the size says when "EI"
    // stands there, whatever bytes they hold; filtered ones, and samples
    // that end early, where the first "EI" stands alone with content after
    // it.
    const bool sized = !IsFiltered(image) && expected > 0 &&
                       expected < static_cast<unsigned long long>(ZAZ::kCopyAll - start);
    if (sized && Seek(start + static_cast<long long>(expected)) && scanner.GetToken() &&
        scanner.m_token == Op("EI"))
        return Tell() - 2;
    if (!Seek(start)) return -1;
    return scanner.ScanToEndOfImage();
}

CContentStreamParser::TInlineSamples CContentStreamParser::TakeInlineSamples(const PDF::CObjectPtr& image,
                                                                             long long start, long long end,
                                                                             unsigned long long expected) {
    // The data stop before the white space that precedes "EI".
    const long long length = end > start ? end - 1 - start : 0;
    const PDF::CByteStreamPtr encoded = new ZAZ::CMemoryStream(0, kInlineDataBlock);
    if (length > 0 && Seek(start)) encoded->Copy(GetInput(), length);
    encoded->Reset();
    image->SetStreamObject(new PDF::CStreamObject(encoded.Get()));
    const PDF::CByteStreamPtr decoded = image->GetDecodedStream();
    if (decoded == nullptr || !decoded->IsValid()) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Error decoding inline image");
        return TInlineSamples::eUndecodable;
    }
    const unsigned long long limit = expected > 0 ? std::min(expected, kMaxInlineSamples) : kMaxInlineSamples;
    const PDF::CByteStreamPtr samples = new ZAZ::CMemoryStream(0, kInlineDataBlock);
    samples->Copy(decoded.Get(), static_cast<long long>(limit));
    const auto got = static_cast<unsigned long long>(samples->GetLength());
    if (expected > 0 && got < expected) {
        ZAZ::IErrorContext::ReportError(
            this, new ZAZ::CError(kImageLength, "l1", static_cast<long long>(expected), "l2",
                                  static_cast<long long>(got)));
        if (expected > kMaxInlineSamples || !MayPad(expected, got)) return TInlineSamples::eTooShort;
        const std::vector<unsigned char> zeros(static_cast<std::size_t>(expected - got), 0);
        samples->WriteAll(zeros.data(), static_cast<unsigned long>(zeros.size()));
    }
    samples->Reset();
    for (const char* key : {"F", "Filter", "DP", "DecodeParms"}) image->DeleteEntry(key);
    image->SetStreamObject(new PDF::CStreamObject(samples.Get()));
    return TInlineSamples::eTaken;
}

// ------------------------------------------------------ marked content

int CContentStreamParser::MarkedContent(TToken token) {
    if (token == Op("EMC")) {
        EndMarkedContent();
        return 0;
    }
    int at[1];
    if (!TopOperands(1, at)) return TooFewOperands();
    // A sequence opens whatever its operands hold, so that its EMC closes
    // it and nothing around it.
    if (token == Op("MP") || token == Op("BMC")) {
        const char* tag = m_pOperands[at[0]].Name();
        if (tag == nullptr) Report(kNotAName);
        if (token == Op("BMC")) BeginMarkedContent(tag, nullptr, 0);
        return 1;
    }
    const int top = at[0];
    const bool dictionary = IsDictionaryAt(top);
    if (!dictionary && m_pOperands[top].Name() == nullptr) Report(kNotADictionary);
    const int first = dictionary ? FirstEntryOf(top) : top;
    // Properties that reach the bottom of the stack leave no tag: nothing
    // but the sequence is opened.
    const char* tag = first > 0 ? m_pOperands[first - 1].Name() : nullptr;
    if (first > 0 && tag == nullptr) Report(kNotAName);
    if (token == Op("BDC")) BeginMarkedContent(tag, &m_pOperands[first], top - first + 1);
    return first > 0 ? 2 : 1;
}

int CContentStreamParser::GlyphMetrics(TToken token) {
    const int needed = token == Op("d0") ? 2 : 6;
    int at[6];
    if (!TopOperands(needed, at)) return TooFewOperands();
    return needed;
}

}  // namespace PDFDOC
