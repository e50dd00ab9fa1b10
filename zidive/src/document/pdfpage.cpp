/*
 * Reads and changes the dictionary of a PDF page: boxes, rotation, resources, content streams and
 * page-piece data. Inherited attributes are searched upward along Parent, while the setters write
 * to the page's own dictionary. The decoded content is kept after the first request and dropped
 * when content is added or another page is assigned. The conversions between page space and the
 * turned visible area take box and angle from Geometry, move the box corner to the origin and
 * leave the turning to RotateRectangle and RotatePoint.
 */
#include <algorithm>
#include <initializer_list>
#include <unordered_set>
#include <vector>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "radeze/bsestreams.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

namespace {

// Arrays of content streams nest no deeper than this; real files do not nest
// at all.
constexpr int kMaxContentNesting = 32;

}  // namespace

// --------------------------------------------------------------------- page

CPage::CPage(const CObjectPtr& page) : CTypedObject(page) {}

CPage& CPage::operator=(const CObjectPtr& page) {
    // The kept content belongs to the page held so far.
    m_pContent = nullptr;
    CObjectPtr::operator=(page);
    return *this;
}

const CRect& CPage::GetDefaultMediaBox() {
    // US Letter in points of 1/72 inch: 612 / 72 = 8.5 and 792 / 72 = 11 inches.
    static const CRect letter(0, 0, 612, 792);
    return letter;
}

// Along "Parent", each node once and no further than a page tree may reach.
CObjectPtr CPage::GetAttribute(const CObjectPtr& page, const char* key) {
    std::unordered_set<CObject*> seen;
    CObjectPtr node = page;
    // The walk starts at the page itself, so its own value wins over an inherited one. A node met
    // a second time fails the insert and ends the walk.
    for (int depth = 0; node != nullptr && depth <= CBTree::kMaxWalkDepth && seen.insert(node.Get()).second;
         ++depth) {
        CObjectPtr value = node->GetEntry(key);
        if (value != nullptr) return value;
        node = node->GetEntry("Parent");
    }
    return CObjectPtr();
}

namespace {

bool ReadBox(const CObjectPtr& value, CRect& r) {
    // Anything but an array of four leaves r unchanged, so the callers can fall back to their
    // default.
    if (!IsArray(value) || value->GetSize() != 4) return false;
    r = value;
    return true;
}

}  // namespace

// Always gives a box with a positive width and height, so the callers need no check of their own.
bool CPage::GetMediaBox(CRect& r) const {
    if (!ReadBox(GetAttribute("MediaBox"), r)) {
        r = GetDefaultMediaBox();
    } else if (r.right <= r.left || r.top <= r.bottom) {
        // A box without area ([0 0 0 0]) shows nothing: readers take the
        // page as Letter, as when it has no box.
        CVRN_LOG_WARN(ZAZ::Logging::sz_Zidive, "Empty media box of page {:d}; Letter size taken.",
                      *this != nullptr ? (*this)->GetObjNumber() : 0);
        r = GetDefaultMediaBox();
    }
    return true;
}

bool CPage::GetCropBox(CRect& r) const {
    CRect media;
    GetMediaBox(media);
    CRect crop;
    if (!ReadBox(GetAttribute("CropBox"), crop)) {
        r = media;
        return true;
    }
    r = ClipCropBox(crop, media);
    return true;
}

// The overlap of both boxes. A crop box 0 0 700 500 in a media box 0 0 612 792 gives 0 0 612 500.
// One that lies wholly outside, with left at 700, would end at 612 before it starts, and the media
// box is used instead.
CRect CPage::ClipCropBox(const CRect& crop, const CRect& media) {
    const ZAZ::CRect clipped(std::max(crop.left, media.left), std::max(crop.bottom, media.bottom),
                             std::min(crop.right, media.right), std::min(crop.top, media.top));
    if (clipped.right <= clipped.left || clipped.top <= clipped.bottom) return media;
    CRect r;
    r = clipped;
    return r;
}

// Bleed, trim and art boxes are not inherited: only the page's own count.
bool CPage::GetBox(const char* key, CRect& r) const {
    const CObjectPtr value = Entry(*this, key);
    // A missing box falls back to the crop box, which is already clipped. A box the page does have
    // is taken as stored, without clipping.
    if (value == nullptr) return GetCropBox(r);
    r = value;
    return true;
}

void CPage::SetEntry(const char* key, const CObjectPtr& value) {
    if (*this != nullptr) (*this)->AddEntry(key, value);
}

void CPage::SetCropBox(const CRect& r) {
    SetEntry("CropBox", r);
    CRect media;
    GetMediaBox(media);
    // The media box grows to contain the new crop box, which GetCropBox would otherwise cut. Media
    // 0 0 612 792 with crop -10 0 600 800 becomes -10 0 612 800. The result is written to the page
    // itself, even if the media box was inherited.
    SetEntry("MediaBox", CRect(std::min(media.left, r.left), std::min(media.bottom, r.bottom),
                               std::max(media.right, r.right), std::max(media.top, r.top)));
}

// The value as stored, which may be negative or above 360; Geometry normalizes it.
int CPage::GetRotate() const {
    const CObjectPtr rotate = GetAttribute("Rotate");
    return rotate != nullptr ? rotate->GetIntegerValue() : 0;
}

void CPage::SetRotate(int rotate) {
    SetEntry("Rotate", new CIntegerObject(rotate));
}

CObjectPtr CPage::GetGroup() const {
    return Entry(*this, "Group");
}

bool CPage::SetResources(const CObjectPtr& resources) {
    if (*this == nullptr) return false;
    SetEntry("Resources", resources);
    return true;
}

CObjectPtr CPage::CreateResources() {
    CObjectPtr resources = GetResources();
    // Resources that are found are returned as they are; a new dictionary is made only when there
    // are none.
    if (resources != nullptr || *this == nullptr) return resources;
    resources = new CDictionaryObject();
    SetEntry("Resources", resources);
    return resources;
}

CObjectPtr CPage::GetContents() const {
    return Entry(*this, "Contents");
}

// Arrays are flattened with an explicit stack: an array that contains itself,
// or nests deeper than real files do, ends there.
CByteStreamPtr CPage::GetContent(const CObjectPtr& contents) {
    if (contents == nullptr) return CByteStreamPtr();
    if (!contents->IsArray()) return contents->IsStream() ? contents->GetDecodedStream() : CByteStreamPtr();
    ZAZ::CObjectPtr<ZAZ::CCompoundStream> compound = new ZAZ::CCompoundStream(" ");
    struct CLevel {
        CObjectPtr array;
        int next;
    };
    // Each level remembers the next element to read, and open holds the arrays on the current
    // path.
    std::vector<CLevel> path{{contents, 0}};
    std::unordered_set<CObject*> open{contents.Get()};
    while (!path.empty()) {
        CLevel& level = path.back();
        if (level.next >= level.array->GetSize()) {
            // An array that is finished may occur again later; only one that is still being read,
            // and so contains itself, is refused.
            open.erase(level.array.Get());
            path.pop_back();
            continue;
        }
        // The index moves on before a nested array is pushed: push_back may move the levels and
        // leave the reference invalid, and reading resumes behind the nested array.
        const CObjectPtr element = level.array->GetAt(level.next++);
        if (element == nullptr) continue;
        if (element->IsArray()) {
            // The depth is tested first, so an array refused for it is not entered in open.
            if (static_cast<int>(path.size()) < kMaxContentNesting && open.insert(element.Get()).second)
                path.push_back({element, 0});
        } else if (element->IsStream()) {
            compound->OnAddStream(element->GetDecodedStream());
        }
    }
    return CByteStreamPtr(compound.Get());
}

CByteStreamPtr CPage::GetContent() {
    // A page without content gives null, which is not remembered, so the next call looks again.
    if (m_pContent == nullptr) m_pContent = GetContent(GetContents());
    return m_pContent;
}

namespace {

// A new numbered stream in the page's file holding data, encoded with filter
// (none: as it is).
CObjectPtr NewContentStream(const CObjectPtr& page, IByteStream* data, const char* filter) {
    // The stream has to be created in the file that owns the page; a page without a file gets
    // none.
    CFile* file = page->GetFile();
    if (file == nullptr || data == nullptr) return CObjectPtr();
    CObjectPtr stream = file->CreateObject(0, 0, kNoObjectStream);
    if (stream == nullptr || !stream->Encode(data, filter, CObjectPtr())) return CObjectPtr();
    return stream;
}

// The elements of an array of streams, or the single stream.
void AppendParts(const CObjectPtr& parts, const CObjectPtr& contents) {
    if (!contents->IsArray()) {
        parts->Add(contents);
        return;
    }
    // The elements themselves are added, not copies, so both arrays refer to the same streams.
    for (int index = 0; index < contents->GetSize(); ++index) parts->Add(contents->GetAt(index));
}

}  // namespace

bool CPage::AddHeader(IByteStream* header) {
    if (*this == nullptr) return false;
    const CObjectPtr contents = GetContents();
    // Without contents there is nothing to put the header in front of: the page stays unchanged
    // and the result is still true.
    if (contents != nullptr) {
        const CObjectPtr stream = NewContentStream(*this, header, nullptr);
        if (stream == nullptr) return false;
        // A new array is built, so a "Contents" array shared with other pages is not changed.
        const CObjectPtr parts = new CArrayObject();
        parts->Add(stream);
        AppendParts(parts, contents);
        SetEntry("Contents", parts);
    }
    m_pContent = nullptr;
    return true;
}

// A numbered "Contents" array may be shared by other pages: it is copied into
// a new array of this page's own before the content is added.
bool CPage::AddContent(IByteStream* content) {
    if (*this == nullptr) return false;
    const CObjectPtr stream = NewContentStream(*this, content, "FlateDecode");
    if (stream == nullptr) return false;
    stream->Store(true);
    const CObjectPtr contents = GetContents();
    if (contents == nullptr) {
        SetEntry("Contents", stream);
    } else if (contents->IsArray() && !contents->IsReference()) {
        // A direct array belongs to this page alone and can grow in place. That does not go
        // through SetEntry, which is why the page is marked dirty below.
        contents->Add(stream);
    } else {
        const CObjectPtr parts = new CArrayObject();
        AppendParts(parts, contents);
        parts->Add(stream);
        SetEntry("Contents", parts);
    }
    (*this)->SetDirty(true);
    m_pContent = nullptr;
    return true;
}

// ------------------------------------------------------ page-piece data

namespace {

// The copied units, then 0 behind them and at index size.
void CopyUnits(const unsigned short* text, unsigned short* buffer, int size) {
    // The buffer must have room for size + 1 units. With size 4, "Black" is cut to "Blac" and the
    // 0 goes to index 4; with size 8, "Red" gets a 0 at index 3 and another at index 8.
    int copied = 0;
    for (; text != nullptr && copied < size && text[copied] != 0; ++copied) buffer[copied] = text[copied];
    buffer[copied] = 0;
    buffer[size] = 0;
}

}  // namespace

CObjectPtr CPage::GetPieceInfo(const char* key) const {
    if (key == nullptr) return CObjectPtr();
    // Reads what SetPieceInfo stored under the same key; the date beside it is not returned.
    return Entry(Entry(Entry(*this, "PieceInfo"), key), "Private");
}

// A "PieceInfo" or data dictionary that is no dictionary cannot hold the
// value: it is replaced like a missing one.
void CPage::SetPieceInfo(const char* key, const CObjectPtr& value) {
    if (*this == nullptr || key == nullptr) return;
    CObjectPtr pieces = Entry(*this, "PieceInfo");
    if (!IsDictionary(pieces)) {
        pieces = new CDictionaryObject();
        SetEntry("PieceInfo", pieces);
    }
    CObjectPtr data = pieces->GetEntry(key);
    if (!IsDictionary(data)) {
        CFile* file = (*this)->GetFile();
        // Pages the tree has visited carry their document, whose category
        // for such data is the same with and without object streams.
        const TObjStmCategory category = (*this)->GetUserData() != nullptr
                                             ? CDocument::DefaultObjStmCategory(CDocument::eObjStmEmbedded)
                                             : kNoObjectStream;
        // With a file the data becomes a numbered object of its own, otherwise a direct dictionary
        // inside "PieceInfo".
        data = file != nullptr ? file->CreateObject(0, 0, category) : CObjectPtr(new CDictionaryObject());
        if (data == nullptr) return;
        pieces->AddEntry(key, data);
    }
    CDate now;
    // The date is renewed with each value that is set.
    now.SetLocalTime(nullptr, ZAZ::CDate::eAllButMillisecondAndDayOfWeek);
    data->AddEntry("LastModified", static_cast<CObjectPtr>(now));
    data->AddEntry("Private", value);
    // A direct "PieceInfo" changes the page without going through it.
    (*this)->SetDirty(true);
}

bool CPage::GetDeviceColorant(unsigned short* buffer, int size) const {
    if (buffer == nullptr || size <= 0) return false;
    const CObjectPtr separation = Entry(*this, "SeparationInfo");
    if (!IsDictionary(separation)) return false;
    const CObjectPtr colorant = separation->GetEntry("DeviceColorant");
    if (colorant == nullptr) return false;
    if (colorant->IsName()) {
        const char* name = colorant->GetName();
        // The first call, without a buffer, asks for the length; the second one converts.
        std::vector<unsigned short> wide(zaz_a2w(nullptr, 0, name));
        if (wide.empty() || zaz_a2w(wide.data(), static_cast<unsigned long>(wide.size()), name) == 0)
            return false;
        CopyUnits(wide.data(), buffer, size);
        return true;
    }
    if (!colorant->IsString()) return false;
    // The text must be a local object, as CopyUnits reads from memory it holds.
    const CTextString text(CString(colorant->GetStringValue()));
    CopyUnits(text, buffer, size);
    return true;
}

// The companion goes with the value: it is made again on next use.
void CPage::Unload() {
    // A locked page is in use and a dirty one has changes that are not written yet, so both stay
    // in memory.
    if (*this == nullptr || (*this)->IsLocked() || (*this)->IsDirty()) return;
    if (CPage_new* companion = GetCompanion())
        static_cast<CDocument*>((*this)->GetUserData())->ReleasePageCompanion(companion);
    (*this)->Unload();
}

// ---------------------------------------------------------------- geometry

namespace {

// In C++ the remainder keeps the sign: -90 % 360 is -90 and becomes 270, while 450 becomes 90.
int NormalizeAngle(int angle) {
    const int turned = angle % 360;
    return turned < 0 ? turned + 360 : turned;
}

}  // namespace

// Turns clockwise within a frame that starts at 0 0 and has the size before turning; only its
// right and top are read. In a frame of 612 by 792, the rectangle 100 200 300 250 turned by 90
// becomes 200 312 250 512. The result is the normalized angle.
int RotateRectangle(const CRect& frame, const CRect& in, CRect& out, int angle) {
    const int normalized = NormalizeAngle(angle);
    const double x2 = frame.right;
    const double y2 = frame.top;
    switch (normalized) {
        case 0:
            out = static_cast<const ZAZ::CRect&>(in);
            break;
        case 90:
            out = ZAZ::CRect(in.bottom, x2 - in.right, in.top, x2 - in.left);
            break;
        case 180:
            out = ZAZ::CRect(x2 - in.right, y2 - in.top, x2 - in.left, y2 - in.bottom);
            break;
        case 270:
            out = ZAZ::CRect(y2 - in.top, in.left, y2 - in.bottom, in.right);
            break;
        default:
            // An angle that is no multiple of 90 leaves out with the value the caller gave it.
            break;
    }
    out.Normalize();
    return normalized;
}

// The same mapping as for rectangles: in a frame of 612 by 792, the point 100, 200 turned by 90
// becomes 200, 512.
void RotatePoint(const CRect& frame, const CVector& in, CVector& out, int angle) {
    const double x2 = frame.right;
    const double y2 = frame.top;
    switch (NormalizeAngle(angle)) {
        case 0:
            out = in;
            break;
        case 90:
            out = CVector(in.y, x2 - in.x);
            break;
        case 180:
            out = CVector(x2 - in.x, y2 - in.y);
            break;
        case 270:
            out = CVector(y2 - in.y, in.x);
            break;
        default:
            break;
    }
}

int CPage::Geometry(const CRect* box, int rotation, CRect& visible) const {
    if (box != nullptr)
        visible = *box;
    else
        GetCropBox(visible);
    // The extra rotation adds to that of the page: 270 and 180 make 450, which is 90.
    return NormalizeAngle(GetRotate() + rotation);
}

namespace {

// The frame of a rotation by angle inside a box of width w and height h.
CRect Frame(const CRect& box, int angle) {
    const double w = box.right - box.left;
    const double h = box.top - box.bottom;
    // A quarter turn swaps width and height, so 612 by 792 becomes 792 by 612.
    return angle == 90 || angle == 270 ? CRect(0, 0, h, w) : CRect(0, 0, w, h);
}

}  // namespace

int CPage::ConvertRect(const CRect& in, CRect& out, bool inverse, const CRect* box, int rotation) const {
    CRect visible;
    const int angle = Geometry(box, rotation, visible);
    if (!inverse) {
        // Moves the lower left corner of the visible box to the origin, where the rotation expects
        // it.
        const ZAZ::CRect shifted(in.left - visible.left, in.bottom - visible.bottom, in.right - visible.left,
                                 in.top - visible.bottom);
        CRect moved;
        moved = shifted;
        return RotateRectangle(Frame(visible, 0), moved, out, angle);
    }
    // Turning on by the rest of the full circle undoes the rotation: 90 is undone by 270, and 0
    // gives 360, which is 0 again.
    const int back = NormalizeAngle(360 - angle);
    // Preset because RotateRectangle leaves its output alone for an angle that is no multiple of
    // 90.
    CRect turned = in;
    // The input lies in the turned frame, so that frame is passed. For 200 312 250 512 in 792 by
    // 612, turning by 270 gives 100 200 300 250 again; only then is the corner of the box added
    // back.
    RotateRectangle(Frame(visible, back), in, turned, back);
    out = ZAZ::CRect(turned.left + visible.left, turned.bottom + visible.bottom, turned.right + visible.left,
                     turned.top + visible.bottom);
    // The angle applied, which for the inverse is the one turned back and not the page's rotation.
    return back;
}

void CPage::ConvertPoint(const CVector& in, CVector& out, bool inverse, const CRect* box,
                         int rotation) const {
    CRect visible;
    const int angle = Geometry(box, rotation, visible);
    if (!inverse) {
        // The same steps as in ConvertRect: first move to the origin, then turn; the inverse below
        // turns first and moves afterwards.
        RotatePoint(Frame(visible, 0), CVector(in.x - visible.left, in.y - visible.bottom), out, angle);
        return;
    }
    const int back = NormalizeAngle(360 - angle);
    CVector turned = in;
    RotatePoint(Frame(visible, back), in, turned, back);
    out = CVector(turned.x + visible.left, turned.y + visible.bottom);
}

}  // namespace PDF
