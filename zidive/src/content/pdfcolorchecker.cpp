// Whether a page paints anything chromatic.
#include <algorithm>
#include <cstring>
#include <vector>

#include "content/pdfpagechecks.h"
#include "object/pdfvalueaccess.h"
#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/image/pdfimage.h"

namespace PDF {

namespace {

using TType = DOC::IColorSpace::TType;

constexpr TPDFErrorCode kFormContainsItself = 0x8041080E;

// Pixels of an image read and tested at a time.
constexpr int kPixelsPerBlock = 4096;

// A NaN differs from everything, itself included.
bool Differ(double a, double b) {
    return !(a == b);
}

// Equal first three components mean a neutral tone: (0.3, 0.3, 0.3) is not chromatic, (0.3, 0.3,
// 0.4) is. The fourth component of CMYK is not looked at, since black ink adds no hue.
bool Chromatic(const double* values) {
    return Differ(values[0], values[1]) || Differ(values[0], values[2]);
}

// The space a colour of another kind is judged in: its base, else its
// alternate.
const CColorSpace* Reference(const CColorSpace* space) {
    // May give null when the space has neither; both callers then convert to RGB.
    const CColorSpace* base = space->GetBase();
    return base != nullptr ? base : space->GetAlternate();
}

bool ValueIsChromatic(const CColorSpace* space, const CColor& color) {
    double values[4] = {};
    switch (space->GetType()) {
        case TType::eDeviceGray:
        case TType::eCalGray:
            return false;
        case TType::eDeviceRGB:
        case TType::eDeviceCMYK:
        case TType::eCalRGB:
            return Chromatic(color.m_components);
        case TType::eLab:
            // Lab is neutral where a and b are both zero, at any lightness.
            return Differ(color.m_components[1], 0) || Differ(color.m_components[2], 0);
        default:
            break;
    }
    DOC::CColor value;
    value.SetCount(color.m_count);
    for (int i = 0; i < color.m_count; ++i) value.m_components[i] = color.m_components[i];
    const CColorSpace* reference = Reference(space);
    // A missing or DeviceRGB reference is judged in RGB, all others in CMYK. PixelsAreChromatic
    // divides them differently: there only DeviceCMYK goes to CMYK.
    if (reference == nullptr || reference->GetType() == TType::eDeviceRGB) {
        space->ColorToRGB(value, values);
    } else {
        space->ColorToCMYK(value, values);
    }
    return Chromatic(values);
}

// Whether any of count pixels of n bytes is chromatic, judged as images of
// the space's kind are.
bool PixelsAreChromatic(const CColorSpace* space, const unsigned char* pixels, int count, int n,
                        std::vector<unsigned char>& converted) {
    // Tests the first three bytes of each pixel and skips the rest of the stride, which is black
    // in CMYK and alpha in BGRA. The order of blue, green and red does not matter to a test for
    // equality.
    auto anyDiffers = [](const unsigned char* data, int pixels, int stride) {
        for (int i = 0; i < pixels; ++i, data += stride)
            if (data[0] != data[1] || data[0] != data[2]) return true;
        return false;
    };
    switch (space->GetType()) {
        case TType::eDeviceRGB:
        case TType::eDeviceCMYK:
        case TType::eCalRGB:
            // Fewer than three bytes per pixel would make the test read into the next pixel or
            // past the end.
            return n >= 3 && anyDiffers(pixels, count, n);
        case TType::eLab:
            for (int i = 0; i < count; ++i) {
                DOC::CColor color;
                // A pixel that cannot be decoded is passed over, not counted as colour.
                if (space->Decode(pixels + static_cast<std::size_t>(i) * n, color) &&
                    (Differ(color.m_components[1], 0) || Differ(color.m_components[2], 0)))
                    return true;
            }
            return false;
        default:
            break;
    }
    // Four bytes per pixel fit both target formats. The caller owns the buffer, so later blocks of
    // the image reuse its memory.
    converted.resize(static_cast<std::size_t>(count) * 4);
    const CColorSpace* reference = Reference(space);
    const bool done = reference != nullptr && reference->GetType() == TType::eDeviceCMYK
                          ? space->ColorToCMYK(pixels, converted.data(), count)
                          : space->ColorToRGB(pixels, converted.data(), count, DOC::CCMS::eFormatBGRA);
    // A failed conversion counts as no colour, because the buffer then holds nothing to judge.
    return done && anyDiffers(converted.data(), count, 4);
}

// The inline abbreviations and device names that name no resource.
bool NamesNoResource(const char* name) {
    for (const char* device : {"G", "RGB", "CMYK", "DeviceGray", "DeviceRGB", "DeviceCMYK"})
        if (std::strcmp(name, device) == 0) return true;
    return false;
}

}  // namespace

CColorChecker::CColorChecker(CDocument* document, IByteStream* stream, const CRect& box, int rotate)
    : CContentParser(document, stream, box, rotate) {}

CColorChecker::~CColorChecker() = default;

CScanner::TToken CColorChecker::GetNextOperator() {
    // After a find, the content appears to end. Nested checkers share m_pWalk, so each level of
    // forms and patterns stops at its next operator and the whole walk unwinds without further
    // parsing.
    return m_pWalk->found ? CScanner::eTokenEOF : CContentParser::GetNextOperator();
}

CContentParser* CColorChecker::OnCreate(CDocument* document, IByteStream* stream, const CRect& box,
                                        int rotate) {
    auto* child = new CColorChecker(document, stream, box, rotate);
    // Sharing the walk carries the find, the open forms and the finished ones across nested
    // parsers. A walk of its own would hide a find from the parent.
    child->m_pWalk = m_pWalk;
    return child;
}

void CColorChecker::OnStrokeColor(const CColor& color, const char* pattern) {
    // Runs first, because the check below takes the colour space and the pattern from the graphics
    // state.
    CContentParser::OnStrokeColor(color, pattern);
    CheckValue(m_gs.m_pStrokeColorSpace, color, m_gs.m_pStrokePattern, pattern);
}

void CColorChecker::OnFillColor(const CColor& color, const char* pattern) {
    CContentParser::OnFillColor(color, pattern);
    CheckValue(m_gs.m_pFillColorSpace, color, m_gs.m_pFillPattern, pattern);
}

void CColorChecker::CheckValue(const CColorSpace* space, const CColor& color, const CObjectPtr& pattern,
                               const char* name) {
    if (space == nullptr) return;
    if (space->IsColor() && ValueIsChromatic(space, color)) Found();
    if (std::strcmp(space->GetName(), "Pattern") == 0) CheckPattern(pattern, name);
}

void CColorChecker::CheckPattern(const CObjectPtr& pattern, const char* name) {
    if (pattern == nullptr) return;
    const int type = IntegerOf(Entry(pattern, "PatternType"));
    const CObjectPtr paint = Entry(pattern, "PaintType");
    // A tiling pattern (type 1) with paint type 1 brings its own colours, so its content is parsed
    // like a form. With paint type 2 the colour comes from the operands, which CheckValue has
    // already tested.
    if (paint != nullptr && type == 1 && IntegerOf(paint) == 1) {
        CheckFormXObject(pattern, name);
    } else if (type == 2) {
        // A shading pattern counts as colour without a look at its shading.
        Found();
    }
}

void CColorChecker::OnInvokeXObject(const char* name) {
    if (m_pContext == nullptr) return;
    const CObjectPtr xobject = m_pContext->m_resources.GetXObject(m_pDocument, name);
    const CObjectPtr subtype = Entry(xobject, "Subtype");
    if (NameIs(subtype, "Image")) {
        m_bEmpty = false;
        CImage image(xobject, m_pDocument);
        CheckColor(image);
    } else if (NameIs(subtype, "Form")) {
        OnInvokeFormXObject(name);
    }
}

void CColorChecker::OnInvokeFormXObject(const char* name) {
    if (m_pContext == nullptr) return;
    const CObjectPtr form = m_pContext->m_resources.GetXObject(m_pDocument, name);
    if (form != nullptr) CheckFormXObject(form, name);
}

void CColorChecker::CheckFormXObject(const CObjectPtr& form, const char* name) {
    // The path holds the forms being parsed at this moment, so A drawing B drawing A stops here
    // instead of recursing without end. Drawing the same form twice in a row is no cycle.
    if (m_pWalk->path.count(form.Get()) != 0) {
        ReportName(kFormContainsItself, name);
        return;
    }
    CObjectPtr resources = Entry(form, "Resources");
    // A form without resources of its own resolves names in those of the content that draws it.
    if (resources == nullptr && m_pContext != nullptr) resources = m_pContext->m_resources;
    // The verdict of a parse that ends without a find: no colour.
    const auto key = std::make_pair<const CObject*, const CObject*>(form.Get(), resources.Get());
    if (m_pWalk->parsed.count(key) != 0) return;
    m_pWalk->path.insert(form.Get());
    ParseNestedForm(form, name);
    m_pWalk->path.erase(form.Get());
    // The stored references keep both objects alive, so their addresses in the key cannot be taken
    // over by new objects during the walk.
    m_pWalk->parsed.emplace(key, std::make_pair(form, resources));
}

void CColorChecker::OnInlineImage(const CObjectPtr& image) {
    CContentParser::OnInlineImage(image);
    // Inline images may use the abbreviated key; the one found is also the one replaced below.
    const char* key = image->GetEntry("CS") != nullptr ? "CS" : "ColorSpace";
    const char* name = NameOf(image->GetEntry(key));
    if (name != nullptr && !NamesNoResource(name) && m_pContext != nullptr) {
        CColorSpace* space = m_pContext->m_resources.GetColorSpace(m_pDocument, name);
        // CImage is given the dictionary and the document but no resources, so a named space must
        // be put in place of its name first.
        if (space != nullptr) image->AddEntry(key, *space);
    }
    CImage inlineImage(image, m_pDocument);
    CheckColor(inlineImage);
}

void CColorChecker::CheckColor(CImage& image) {
    const CColorSpace* space = image.GetColorSpace();
    if (space == nullptr || !space->IsColor()) return;
    // The scan compares whole bytes, so a colour image of another depth counts as chromatic
    // unread.
    if (image.GetBitsPerComponent() != 8) {
        Found();
        return;
    }
    const int number = image->GetObjNumber();
    auto& verdicts = m_pDocument->GetImageColorResults();
    // Verdicts are kept in the document under the object number, so an image used on many pages is
    // scanned once. Number 0 marks a direct object, such as an inline image, which has no identity
    // to look up.
    const auto known = number != 0 ? verdicts.find(number) : verdicts.end();
    const bool chromatic = known != verdicts.end() ? known->second : ScanSamples(image);
    if (chromatic) Found();
    if (number != 0) verdicts[number] = chromatic;
}

// Reads the samples a block of whole pixels at a time, up to the size the
// image's dictionary gives, until the first chromatic pixel.
bool CColorChecker::ScanSamples(CImage& image) {
    CColorSpace* space = image.GetColorSpace();
    ZAZ::IBasicStream<unsigned char>* samples = image.GetSamples();
    const int n = space->GetComponentsPerPixel();
    // The component count sizes the block and divides the bytes into pixels, so it must be at
    // least 1. Images that fail here count as having no colour.
    if (samples == nullptr || n < 1 || n > kMaxImageComponents) return false;
    unsigned long long left = image.GetImageSize();
    std::vector<unsigned char> block(static_cast<std::size_t>(kPixelsPerBlock) * n), converted;
    std::size_t kept = 0;
    while (left > 0) {
        // Never zero, since less than one pixel is carried over; a read of 0 bytes therefore means
        // the data has ended.
        const std::size_t room = block.size() - kept;
        const auto wanted = static_cast<unsigned long>(left < room ? left : room);
        const unsigned long read = samples->Read(block.data() + kept, wanted);
        if (read == 0) return false;
        left -= read;
        kept += read;
        // A read may end inside a pixel. With n = 3 and 10 bytes there are 3 whole pixels; the
        // tenth byte moves to the front and the next read continues behind it. Without this, later
        // pixels would be split at the wrong bytes.
        const int pixels = static_cast<int>(kept / static_cast<std::size_t>(n));
        if (PixelsAreChromatic(space, block.data(), pixels, n, converted)) return true;
        const std::size_t used = static_cast<std::size_t>(pixels) * n;
        std::copy(block.begin() + static_cast<std::ptrdiff_t>(used),
                  block.begin() + static_cast<std::ptrdiff_t>(kept), block.begin());
        kept -= used;
    }
    return false;
}

// Gives true or false where the page could be judged and no value where it could not. A page that
// is missing or has no content has no colour.
std::optional<bool> CDocument::HasColor(int position) {
    CPage page = GetPage(position);
    const CByteStreamPtr content = page != nullptr ? page.GetContent() : CByteStreamPtr();
    if (content == nullptr) return false;
    CRect crop;
    page.GetCropBox(crop);
    CColorChecker checker(this, content.Get(), crop, page.GetRotate());
    CParserContext context(this, page.GetAttribute("Resources"));
    checker.m_bIgnoreOptionalContent = true;
    checker.ParseContent(&context, false);
    // Asked before the budget, because a find holds even if reading was cut short. Without a find,
    // a spent budget leaves content unread that might be coloured, so the answer stays open.
    if (checker.HasColor()) return true;
    if (checker.BudgetSpent()) return std::nullopt;
    return false;
}

}  // namespace PDF
