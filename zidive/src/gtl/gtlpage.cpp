// Pages of the assembly layer: their content streams and resources, and their
// boxes, rotation and metadata in logical coordinates.
#include <cmath>
#include <cstdint>
#include <string>

#include "file/pdfgenerator.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestreams.h"
#include "zidive/document/pdfxmp.h"
#include "zidive/file/pdffile.h"
#include "zidive/gtl/gtlcontent.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfsplmrgdocument.h"

namespace PDF::GTL {

namespace {

// A rotation in 0 to 359; one that is no quarter turn reads as 0.
int NormalizedRotation(std::int64_t rotate) {
    // The remainder keeps the sign of a negative value, hence the correction: -90 gives 270, 450
    // gives 90, and 45 gives 0.
    if (rotate % 90 != 0) return 0;
    const std::int64_t turned = rotate % 360;
    return static_cast<int>(turned < 0 ? turned + 360 : turned);
}

ZAZ::CObjectPtr<ZAZ::CMemoryStream> TextStream(const std::string& text) {
    return ZAZ::CObjectPtr<ZAZ::CMemoryStream>(
        new ZAZ::CMemoryStream(text.data(), static_cast<unsigned long>(text.size())));
}

}  // namespace

// ---- Content

// What a group carries moves onto the page it is placed on the first time:
// painted again, it would draw without it.
bool CContent::CanPaintGroup(CGroup& group) {
    if (group.GetDocument() != GetDocument()) return false;
    const CObjectPtr& object = group.GetGroupObject();
    // A locked form is still being filled; its content has to be added before it can be painted.
    if (object == nullptr || object->IsLocked()) return false;
    return !group.IsPainted() || !group.HasInteractiveContent();
}

void CContent::PaintedGroup(CGroup& group, const CTransformMatrix&) {
    group.MarkPainted();
}

bool CContent::CanAddContentStream(bool) const {
    return m_nState != eContentClosed;
}

// ---- Page

CPage::CPage(const ZAZ::CObjectPtr<PDFDOC::CPage>& page, PDFDOC::CDocument* document, int state, int number)
    : CContent(state), m_pPage(page), m_pDocument(document), m_nNumber(number) {
    const CObjectPtr dictionary = page != nullptr ? CObjectPtr(*page) : CObjectPtr();
    if (dictionary == nullptr || document == nullptr) return;
    // The document's own semantic object for this page is preferred, so that wrappers of one page
    // share it and Equals can compare pointers. A separate one is loaded only when the document
    // has none.
    m_pSemantic = dynamic_cast<CPage_new*>(document->GetSemanticObject(dictionary->GetObjNumber()));
    if (m_pSemantic != nullptr) return;
    ZAZ::CObjectPtr<CPage_new> loaded(new CPage_new());
    if (loaded->Load(dictionary.Get(), document))
        m_pSemantic = loaded;
    else
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Failed to load page.");
}

CPage::~CPage() {
    if (m_pPage != nullptr) m_pPage->Unload();
}

bool CPage::Equals(const CPage* other) const {
    if (other == nullptr) return false;
    if (m_pSemantic != nullptr || other->m_pSemantic != nullptr) return m_pSemantic == other->m_pSemantic;
    return m_pPage->Get() == other->m_pPage->Get();
}

// Here the group's annotations, structure elements and destinations go to the page. The base class
// then marks the group as painted, after which CanPaintGroup refuses it if it has interactive
// content.
void CPage::PaintedGroup(CGroup& group, const CTransformMatrix& ctm) {
    group.PlaceOnPage(*this, ctm);
    CContent::PaintedGroup(group, ctm);
}

bool CPage::IsOpen() const {
    return m_pPage != nullptr && (*m_pPage)->IsLocked();
}

CTransformMatrix CPage::GetLtoRTransform() const {
    return LtoRTransform(*m_pPage);
}

// Logical coordinates have their origin at the lower-left corner of the crop box as the rotated
// page is shown. With crop box 0 0 612 792 and rotation 90, the matrix is 0 1 -1 0 612 0: logical
// 0 0 is raw 612 0, and logical 10 20 is raw 592 10.
CTransformMatrix CPage::LtoRTransform(const PDF::CPage& page) {
    CRect crop;
    page.GetCropBox(crop);
    switch (NormalizedRotation(page.GetRotate())) {
        case 0:
            return {1, 0, 0, 1, crop.left, crop.bottom};
        case 90:
            return {0, 1, -1, 0, crop.right, crop.bottom};
        case 180:
            return {-1, 0, 0, -1, crop.right, crop.top};
        default:
            return {0, -1, 1, 0, crop.left, crop.top};
    }
}

bool CPage::AddContentStream(ZAZ::IBasicStream<unsigned char>* stream, bool prepend) {
    CFile* file = m_pDocument != nullptr && stream != nullptr ? m_pDocument->GetFile() : nullptr;
    const CObjectPtr object = file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (object == nullptr) return false;
    PDF::CPage& page = *m_pPage;
    const CObjectPtr contents = page.GetContents();
    // The caller's stream is only read: no reference is taken on it.
    ZAZ::IBasicStream<unsigned char>* written = stream;
    ZAZ::CObjectPtr<ZAZ::CCompoundStream> closed;
    if (contents == nullptr) {
        page->AddEntry("Contents", object);
        // A first stream has no older content to be enclosed, so the whole state is reset.
        m_nState = eContentOpen;
    } else {
        CObjectPtr parts = contents;
        if (!IsArray(contents)) {
            parts = new CArrayObject();
            parts->Add(contents);
            page->AddEntry("Contents", parts);
        }
        // A prepended stream runs before the old content and does not trigger the enclosing; a
        // pending eContentEnclose stays set for the next append.
        if (prepend) {
            parts->Insert(0);
            parts->SetAt(0, object);
        } else {
            auto* output = dynamic_cast<CSplMrgOutputDocument*>(m_pDocument);
            const CObjectPtr save = output != nullptr ? output->CreateSaveOp() : CObjectPtr();
            if ((m_nState & eContentEnclose) != 0 && save != nullptr) {
                // The old content is balanced first: a restore it has no save
                // for would undo the enclosing save, and a save it leaves open
                // would keep its matrix and clip for the new content.
                bool changesState = false;
                m_pDocument->SanitizeContent(page, changesState);
                // Sanitizing may have changed the page's contents, so the array is fetched again
                // before anything is inserted.
                parts = page.GetContents();
                closed = new ZAZ::CCompoundStream();
                const auto restores = TextStream("Q\n");
                if (!closed->OnAddStream(restores.Get()) || !closed->OnAddStream(stream)) return false;
                written = closed.Get();
                // The order becomes the save, the old content, then the new stream, which itself
                // begins with the restore. The new content thus starts from the page's initial
                // graphics state.
                parts->Insert(0);
                parts->SetAt(0, save);
                // The old content is enclosed once; streams appended later already follow the
                // restore.
                m_nState &= ~eContentEnclose;
            }
            parts->Add(object);
        }
    }
    if (!object->Encode(written, "FlateDecode", CObjectPtr())) return false;
    object->Store(true);
    // The page reads its content again when asked.
    const CObjectPtr dictionary = page;
    page = dictionary;
    m_bContentAdded = true;
    return true;
}

CObjectPtr CPage::CreateResources() {
    const CObjectPtr page = *m_pPage;
    CObjectPtr resources = page->GetEntry("Resources");
    if (resources != nullptr) return resources;
    resources = new CDictionaryObject();
    page->AddEntry("Resources", resources);
    return resources;
}

// ---- Boxes and rotation

int CPage::GetRotate() const {
    return NormalizedRotation(m_pPage->PDF::CPage::GetRotate());
}

void CPage::ToLogical(CRect& rect) const {
    ZAZ::CTransformMatrix toLogical = GetLtoRTransform();
    // A turn by a multiple of 90 degrees and a move always invert.
    toLogical.Invert();
    toLogical.Transform(rect);
}

// The result need not start at 0 0: with media box 0 0 612 792, a crop box starting at 10 20 and
// no rotation, its lower-left corner is -10 -20.
void CPage::GetMediaBox(CRect& rect) const {
    m_pPage->PDF::CPage::GetMediaBox(rect);
    ToLogical(rect);
}

// The logical origin is the crop box's own corner, so only the size matters. Crop box 10 20 622
// 812 with rotation 90 gives 0 0 792 612.
void CPage::GetCropBox(CRect& rect) const {
    CRect crop;
    m_pPage->PDF::CPage::GetCropBox(crop);
    double width = crop.right - crop.left;
    double height = crop.top - crop.bottom;
    const int rotate = GetRotate();
    if (rotate == 90 || rotate == 270) std::swap(width, height);
    rect = ZAZ::CRect(0, 0, width, height);
}

// Looks at the page's own dictionary only. Without the key it returns false and leaves rect
// untouched.
bool CPage::GetOwnBox(const char* key, CRect& rect) const {
    const CObjectPtr box = (*m_pPage)->GetEntry(key);
    if (box == nullptr) return false;
    rect = box;
    ToLogical(rect);
    return true;
}

bool CPage::SetMediaBox(const CRect& rect) {
    if (!IsOpen()) return false;
    ZAZ::CRect raw = rect;
    const ZAZ::CTransformMatrix toRaw = GetLtoRTransform();
    toRaw.Transform(raw);
    m_pPage->PDF::CPage::SetMediaBox(CRect(raw.left, raw.bottom, raw.right, raw.top));
    return true;
}

bool CPage::SetCropBox(const CRect& rect) {
    // Checked before the corners are sorted, because fmin and fmax drop a NaN and return the other
    // value.
    for (const double value : {rect.left, rect.bottom, rect.right, rect.top})
        if (!std::isfinite(value)) return false;
    ZAZ::CRect raw(std::fmin(rect.left, rect.right), std::fmin(rect.bottom, rect.top),
                   std::fmax(rect.left, rect.right), std::fmax(rect.bottom, rect.top));
    if (raw.right - raw.left <= 0 || raw.top - raw.bottom <= 0) return false;
    // Taken while the old crop box is still set, since the caller's rectangle is in its
    // coordinates. Afterwards the logical origin moves: setting 10 10 100 100 makes GetCropBox
    // return 0 0 90 90.
    const ZAZ::CTransformMatrix toRaw = GetLtoRTransform();
    toRaw.Transform(raw);
    CRect old;
    m_pPage->PDF::CPage::GetCropBox(old);
    m_pPage->PDF::CPage::SetCropBox(CRect(raw.left, raw.bottom, raw.right, raw.top));
    // A crop box that stays inside the old one reveals nothing new. Otherwise the old content is
    // clipped to the old box, so that what was hidden does not appear in the added area.
    if (old.left <= raw.left && old.bottom <= raw.bottom && raw.right <= old.right && raw.top <= old.top)
        return true;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Page: CropBox increased, clipping content.");
    char clip[256];
    CGenerator::sprintf(clip, "%f %f %f %f re\nW\nn", old.left, old.bottom, old.right - old.left,
                        old.top - old.bottom);
    AddContentStream(TextStream(clip).Get(), true);
    // The clip must not reach content added later: the next appended stream encloses the old
    // content, clip included, between a save and a restore.
    m_nState |= eContentEnclose;
    return true;
}

bool CPage::Rotate(int angle) {
    if (angle % 90 != 0) return false;
    // The sum is made in 64 bits, so that a large angle cannot overflow. 270 plus 180 is stored as
    // 90; 0 minus 90 is stored as -90, which GetRotate reads as 270.
    std::int64_t rotate = static_cast<std::int64_t>(GetRotate()) + angle;
    if (rotate >= 360) rotate %= 360;
    m_pPage->PDF::CPage::SetRotate(static_cast<int>(rotate));
    return true;
}

// ---- Metadata

CMetadata* CPage::GetMetadata() {
    // The object is made on first use and then kept. A page without a Metadata stream gives null,
    // and none is created for it.
    if (m_pMetadata != nullptr) return m_pMetadata;
    const CObjectPtr stream = (*m_pPage)->GetEntry("Metadata");
    if (stream == nullptr || m_pDocument == nullptr) return nullptr;
    m_pMetadata = new CMetadata(m_pDocument, nullptr, stream.Get());
    return m_pMetadata;
}

// The object set here takes precedence over the page's stream, as GetMetadata returns a held one
// first. Null makes GetMetadata read the page's entry again.
bool CPage::SetMetadata(CMetadata* metadata) {
    m_pMetadata = metadata;
    return true;
}

}  // namespace PDF::GTL
