#include "gtldocument.h"

#include <charconv>
#include <string>

#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdfobject.h"

namespace PDF::GTL {

namespace {

constexpr TPDFErrorCode kUnrenderedXFA = 0x80410117;  // "The file contains unrendered XFA fields."

// Brought into 0 to 359 by whole turns.
int NormalizeAngle(int angle) {
    angle %= 360;
    return angle < 0 ? angle + 360 : angle;
}

// A number of a content stream: at most 5 decimals without trailing zeros,
// no exponent, and a point whatever the process's locale.
std::string ContentNumber(double value) {
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 5);
    if (error != std::errc()) return "0";
    std::string number(text, end);
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.') number.pop_back();
    return number == "-0" ? "0" : number;
}

}  // namespace

// ---- Documents -----------------------------------------------------------------

bool CInputDocument::Open(IByteStream* stream, const CTextString& password) {
    if (!CDocument::Open(stream, password, false)) return false;
    if (!GetXFANeedsRendering()) return true;
    ZAZ::IErrorContext::ReportError(GetFile(), new CError(kUnrenderedXFA, 0));
    Close();
    return false;
}

ZAZ::CObjectPtr<CPage> COutputDocument::CreatePage(const CRect& mediaBox) {
    PDF::CPage page = CDocument::CreatePage();
    if (page.Get() == nullptr) return nullptr;
    page.SetMediaBox(mediaBox);
    return ZAZ::CObjectPtr<CPage>(new CPage(*this, page));
}

bool COutputDocument::AppendPage(CPage& page) {
    return AddPage(page.GetCorePage());
}

// ---- Pages ---------------------------------------------------------------------

bool CPage::IsOpen() const {
    return m_page.Get() != nullptr && m_page->IsLocked();
}

int CPage::GetRotate() const {
    return NormalizeAngle(m_page.GetRotate());
}

ZAZ::CTransformMatrix CPage::GetLtoRTransform() const {
    CRect crop;
    m_page.GetCropBox(crop);
    switch (GetRotate()) {
        case 0:
            return {1, 0, 0, 1, crop.left, crop.bottom};
        case 90:
            return {0, 1, -1, 0, crop.right, crop.bottom};
        case 180:
            return {-1, 0, 0, -1, crop.right, crop.top};
        case 270:
            return {0, -1, 1, 0, crop.left, crop.top};
        default:
            return {};
    }
}

void CPage::ToLogical(CRect& rect) const {
    ZAZ::CTransformMatrix toLogical = GetLtoRTransform();
    // A turn by a multiple of 90 degrees and a move always invert.
    toLogical.Invert();
    toLogical.Transform(rect);
}

void CPage::GetMediaBox(CRect& rect) const {
    m_page.GetMediaBox(rect);
    ToLogical(rect);
}

void CPage::GetCropBox(CRect& rect) const {
    CRect crop;
    m_page.GetCropBox(crop);
    double width = crop.right - crop.left;
    double height = crop.top - crop.bottom;
    const int rotate = GetRotate();
    if (rotate == 90 || rotate == 270) std::swap(width, height);
    rect = ZAZ::CRect(0, 0, width, height);
}

bool CPage::GetOwnBox(const char* key, CRect& rect) const {
    const CObjectPtr box = m_page.Get() != nullptr ? m_page->GetEntry(key) : CObjectPtr();
    if (box == nullptr) return false;
    rect = box;
    ToLogical(rect);
    return true;
}

bool CPage::SetCropBox(const CRect& rect) {
    ZAZ::CRect raw = rect;
    GetLtoRTransform().Transform(raw);
    CRect old;
    m_page.GetCropBox(old);
    m_page.SetCropBox(CRect(raw.left, raw.bottom, raw.right, raw.top));
    if (old.left <= raw.left && old.bottom <= raw.bottom && raw.right <= old.right && raw.top <= old.top)
        return true;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Page: CropBox increased, clipping content.");
    const std::string clip = ContentNumber(old.left) + " " + ContentNumber(old.bottom) + " " +
                             ContentNumber(old.right - old.left) + " " + ContentNumber(old.top - old.bottom) +
                             " re\nW\nn";
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> header(
        new ZAZ::CMemoryStream(clip.data(), static_cast<unsigned long>(clip.size())));
    m_page.AddHeader(header.Get());
    return true;
}

bool CPage::Rotate(int angle) {
    // The angle reduced first, so that no angle can overflow the sum; a
    // negative sum is kept as it is.
    int rotate = GetRotate() + angle % 360;
    if (rotate >= 360) rotate %= 360;
    m_page.SetRotate(rotate);
    return true;
}

}  // namespace PDF::GTL
