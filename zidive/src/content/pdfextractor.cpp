/*
 * Answers queries about a document's images, forms, fonts, color spaces, embedded files, outline
 * and page labels. The first query for an image, form, font or color space starts one walk over
 * the document, whose callbacks collect object numbers and color spaces; later queries step
 * through the results with one cursor per kind. Outline items, labels and embedded files are read
 * directly, without that walk. The extractor listens to its document and drops all results when
 * the document changes, closes or goes away.
 */
#include "zidive/content/pdfextractor.h"

#include <string>
#include <utility>

#include "object/pdfvalueaccess.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/image/pdfimage.h"

namespace PDF {

namespace {

// A number above 0 marks an indirect object. Direct objects have no identity to remember, so the
// sets below cannot recognize them when met again.
bool IsNumbered(const CObjectPtr& object) {
    return object != nullptr && object->GetObjNumber() > 0;
}

int IntegerEntry(const CObjectPtr& dictionary, const char* key, int fallback) {
    const CObjectPtr value = Entry(dictionary, key);
    return IsInteger(value) ? value->GetIntegerValue() : fallback;
}

}  // namespace

// Page labels ----------------------------------------------------------------

namespace {

// Appends count copies of text, keeping the label within its cap.
void AppendRepeated(std::vector<unsigned short>& label, std::size_t& room, const char* text,
                    std::int64_t count) {
    // The room is shared by all calls for one number, so the loop stops at the cap even when count
    // runs into the billions. A count of 0 or less appends nothing.
    for (; count > 0; --count) {
        for (const char* c = text; *c != 0; ++c) {
            if (room == 0) return;
            label.push_back(static_cast<unsigned char>(*c));
            --room;
        }
    }
}

// One decimal digit of a Roman numeral: the ones, fives and tens letters of
// its place.
void AppendRomanDigit(std::vector<unsigned short>& label, std::size_t& room, int digit, const char* one,
                      const char* five, const char* ten) {
    if (digit == 9) {
        AppendRepeated(label, room, one, 1);
        AppendRepeated(label, room, ten, 1);
        return;
    }
    if (digit == 4) {
        AppendRepeated(label, room, one, 1);
        AppendRepeated(label, room, five, 1);
        return;
    }
    // For 7 this gives the five letter and then 7 % 5 = 2 ones, as in VII; 0 appends nothing.
    if (digit >= 5) AppendRepeated(label, room, five, 1);
    AppendRepeated(label, room, one, digit % 5);
}

}  // namespace

void AppendPageLabelNumber(std::vector<unsigned short>& label, char style, std::int64_t n) {
    std::size_t room = CExtractor::kMaxLabelNumberChars;
    // Decimal comes before the check for n < 1, so zero and negative numbers are still written.
    // The Roman and letter styles have no form for them and append nothing.
    if (style == 'D') {
        AppendRepeated(label, room, std::to_string(n).c_str(), 1);
        return;
    }
    if (n < 1) return;
    if (style == 'R' || style == 'r') {
        const bool upper = style == 'R';
        // Thousands simply repeat M. For 1994 that is M, then the digits 9, 9 and 4 give CM, XC
        // and IV: MCMXCIV.
        AppendRepeated(label, room, upper ? "M" : "m", n / 1000);
        AppendRomanDigit(label, room, static_cast<int>(n / 100 % 10), upper ? "C" : "c", upper ? "D" : "d",
                         upper ? "M" : "m");
        AppendRomanDigit(label, room, static_cast<int>(n / 10 % 10), upper ? "X" : "x", upper ? "L" : "l",
                         upper ? "C" : "c");
        AppendRomanDigit(label, room, static_cast<int>(n % 10), upper ? "I" : "i", upper ? "V" : "v",
                         upper ? "X" : "x");
        return;
    }
    if (style == 'A' || style == 'a') {
        // Letters run A to Z, then AA to ZZ, and so on. For n = 28, 27 % 26 = 1 picks B and 27 /
        // 26 + 1 = 2 repeats it: BB.
        const char letter[2] = {static_cast<char>((style == 'A' ? 'A' : 'a') + (n - 1) % 26), 0};
        AppendRepeated(label, room, letter, (n - 1) / 26 + 1);
    }
}

// Page numbers start at 1, the keys of the label tree at 0. The result points into m_pageLabel and
// holds until the next call or reset; null means no open document, while a page without a label
// gives an empty string.
const unsigned short* CExtractor::GetPageLabel(int pageNumber) {
    if (!IsOpen()) return nullptr;
    m_pageLabel.clear();
    const std::int64_t index = static_cast<std::int64_t>(pageNumber) - 1;
    int key = 0;
    const CObjectPtr tree = Entry(GetDocument()->GetCatalog(), "PageLabels");
    const CObjectPtr label = index >= 0 ? m_pageLabels.Lookup(tree, pageNumber - 1, key) : CObjectPtr();
    if (!IsDictionary(label) && IsDictionary(tree) && index >= 0) {
        // A tree should label page 1 (key 0); where it starts later, readers
        // number the pages before its first key in decimal from 1.
        AppendPageLabelNumber(m_pageLabel, 'D', index + 1);
    } else if (IsDictionary(label)) {
        const CObjectPtr prefix = Entry(label, "P");
        if (prefix != nullptr && prefix->IsString()) {
            CTextString text;
            text = StringOf(prefix);
            const unsigned short* units = text;
            for (; units != nullptr && *units != 0; ++units) m_pageLabel.push_back(*units);
        }
        const char* style = NameOf(Entry(label, "S"));
        if (style != nullptr && style[0] != 0 && style[1] == 0) {
            // key is where the label's range begins. With St 3 and a range from key 4, page 7 has
            // index 6 and gets 3 + (6 - 4) = 5. The 64-bit sum cannot overflow for int inputs.
            const std::int64_t start = IntegerEntry(label, "St", 1);
            AppendPageLabelNumber(m_pageLabel, style[0], start + (index - key));
        }
    }
    m_pageLabel.push_back(0);
    return m_pageLabel.data();
}

// Attachment -----------------------------------------------------------------

CExtractor::CExtractor() = default;

CExtractor::~CExtractor() {
    // The document must not keep calling a listener that no longer exists.
    if (m_pListened != nullptr) m_pListened->RemoveEventListener(this);
}

// Object numbers, color spaces and outline items mean something within one document only, so they
// are dropped together with the cursors. Clearing m_bTraversed lets the next query walk again.
void CExtractor::Initialize() {
    m_outlinePath.clear();
    m_outlineSeen.clear();
    m_pImage.reset();
    m_imageObjects.clear();
    m_formObjects.clear();
    m_found.clear();
    m_visited.clear();
    m_colorSpaces.clear();
    m_colorSpacesFound.clear();
    m_pending.clear();
    m_pageLabels.Clear();
    m_bTraversed = false;
    m_iFont = m_iImage = m_iForm = m_iColorSpace = 0;
    m_iEmbeddedFile = 0;
}

void CExtractor::OnSetDocument(CDocument* document) {
    Initialize();
    if (m_pListened != nullptr && m_pListened != document) m_pListened->RemoveEventListener(this);
    CDocumentTraverser::OnSetDocument(document);
    m_pListened = document;
    if (document != nullptr) document->AddEventListener(this);
}

void CExtractor::CDocumentEvent_OnClose(CDocument* document) {
    if (document != m_pListened) return;
    OnSetDocument(nullptr);
}

void CExtractor::OnRemoveFromCaller(TCaller* caller) {
    CDocumentEventListener::OnRemoveFromCaller(caller);
    // A document that goes away takes its objects with it.
    if (caller == m_pListened) {
        // Cleared by hand instead of through OnSetDocument(nullptr), which would call
        // RemoveEventListener on the very caller that is dropping this listener.
        m_pListened = nullptr;
        Initialize();
        CDocumentTraverser::OnSetDocument(nullptr);
    }
}

bool CExtractor::IsOpen() const {
    return GetDocument() != nullptr && GetDocument()->IsOpen();
}

bool CExtractor::Traversed() {
    if (!IsOpen()) return false;
    if (!m_bTraversed) {
        // Set before the walk, so a query made while it runs does not start a second one. The true
        // returned below means the document is open, not that anything was found.
        m_bTraversed = true;
        Traverse();
    }
    return true;
}

// The walk -------------------------------------------------------------------

bool CExtractor::FirstVisit(const CObjectPtr& object) {
    return !IsNumbered(object) || m_visited.insert(object->GetObjNumber()).second;
}

bool CExtractor::OnResources(const CObjectPtr& resources) {
    if (!IsDictionary(resources) || !FirstVisit(resources)) return true;
    m_pending.push_back(resources);
    if (m_bDraining) return true;
    // Forms, patterns and Type 3 fonts add their resources to the list
    // while it drains, so the walk needs no stack of its own.
    m_bDraining = true;
    // The index stays valid while visits append to m_pending; an iterator would not survive a
    // reallocation. The size is read again on each round, so resources found on the way are
    // visited too.
    for (std::size_t next = 0; next < m_pending.size(); ++next) {
        // Let go of each dictionary once visited: a long chain of forms
        // keeps only the part not walked yet.
        const CObjectPtr current = std::exchange(m_pending[next], CObjectPtr());
        VisitResources(current);
    }
    m_pending.clear();
    m_bDraining = false;
    return true;
}

void CExtractor::VisitResources(const CObjectPtr& resources) {
    const auto each = [&](const char* category, auto&& visit) {
        const CObjectPtr entries = Entry(resources, category);
        if (!IsDictionary(entries)) return;
        for (int p = entries->GetBegin(); p != entries->GetEnd(); p = entries->GetNext(p))
            visit(entries->GetValue(p));
    };
    each("Font", [this](const CObjectPtr& font) { OnFont(font); });
    each("ColorSpace", [this](const CObjectPtr& space) { OnColorSpace(space); });
    each("XObject", [this](const CObjectPtr& xobject) { VisitXObject(xobject); });
    each("Pattern", [this](const CObjectPtr& pattern) { VisitPattern(pattern); });
}

void CExtractor::VisitXObject(const CObjectPtr& xobject) {
    const CObjectPtr subtype = Entry(xobject, "Subtype");
    if (NameIs(subtype, "Image")) {
        OnImageXObject(xobject);
    } else if (NameIs(subtype, "Form")) {
        OnFormXObject(xobject);
    }
}

void CExtractor::VisitPattern(const CObjectPtr& pattern) {
    if (!FirstVisit(pattern)) return;
    // Type 1 is a tiling pattern with resources of its own, type 2 a shading pattern whose shading
    // names a color space. The fallback 0 matches neither.
    const int type = IntegerEntry(pattern, "PatternType", 0);
    if (type == 1) OnResources(Entry(pattern, "Resources"));
    if (type == 2) OnShading(Entry(pattern, "Shading"));
}

// The getters load objects again by number, so a direct object cannot be listed. Images and forms
// share m_found, which is kept apart from m_visited.
void CExtractor::Record(const CObjectPtr& xobject, std::vector<int>& list) {
    if (IsNumbered(xobject) && m_found.insert(xobject->GetObjNumber()).second)
        list.push_back(xobject->GetObjNumber());
}

bool CExtractor::OnFont(const CObjectPtr& font) {
    if (!IsDictionary(font) || !FirstVisit(font)) return true;
    // The result is not needed here: GetNextFontResource reads the fonts from the document's own
    // font list.
    CFont::Create(GetDocument(), font);
    if (NameIs(Entry(font, "Subtype"), "Type3")) OnResources(Entry(font, "Resources"));
    return true;
}

bool CExtractor::OnColorSpace(const CObjectPtr& space) {
    CColorSpace* made = space != nullptr ? CColorSpace::Create(GetDocument(), space) : nullptr;
    // The set filters repeats by the pointer Create answers, while the vector keeps the order of
    // discovery.
    if (made != nullptr && m_colorSpacesFound.insert(made).second) m_colorSpaces.push_back(made);
    return true;
}

bool CExtractor::OnShading(const CObjectPtr& shading) {
    return OnColorSpace(Entry(shading, "ColorSpace"));
}

bool CExtractor::OnGroup(const CObjectPtr& group) {
    if (NameIs(Entry(group, "S"), "Transparency")) OnColorSpace(Entry(group, "CS"));
    return true;
}

bool CExtractor::OnImageXObject(const CObjectPtr& image) {
    // Checked before Record, which would itself enter the number and make every image look known.
    if (IsNumbered(image) && m_found.count(image->GetObjNumber()) != 0) return true;
    Record(image, m_imageObjects);
    const CObjectPtr space = Entry(image, "ColorSpace");
    return OnColorSpace(space != nullptr ? space : Entry(image, "CS"));
}

bool CExtractor::OnFormXObject(const CObjectPtr& form) {
    // A form shared by many pages is walked once.
    if (IsNumbered(form) && m_found.count(form->GetObjNumber()) != 0) return true;
    // Recorded before its resources are walked, so a form that reaches itself through them stops
    // at the check above.
    Record(form, m_formObjects);
    OnResources(Entry(form, "Resources"));
    return OnGroup(Entry(form, "Group"));
}

// Resources ------------------------------------------------------------------

CImage* CExtractor::GetFirstImageResource() {
    m_iImage = 0;
    return GetNextImageResource();
}

CImage* CExtractor::GetNextImageResource() {
    // The previous image is destroyed with each call, so a caller may use the returned pointer
    // only until the next one.
    m_pImage.reset();
    if (!Traversed()) return nullptr;
    CFile* file = GetDocument()->GetFile();
    while (file != nullptr && m_iImage < m_imageObjects.size()) {
        // The cursor moves on before the null check, so a number without an object is skipped
        // instead of tried again.
        const CObjectPtr image = file->GetObject(m_imageObjects[m_iImage++], 0);
        if (image == nullptr) continue;
        m_pImage = std::make_unique<CImage>(image, GetDocument());
        return m_pImage.get();
    }
    return nullptr;
}

CObjectPtr CExtractor::GetFirstFormResource() {
    m_iForm = 0;
    return GetNextFormResource();
}

CObjectPtr CExtractor::GetNextFormResource() {
    if (!Traversed()) return CObjectPtr();
    CFile* file = GetDocument()->GetFile();
    while (file != nullptr && m_iForm < m_formObjects.size()) {
        const CObjectPtr form = file->GetObject(m_formObjects[m_iForm++], 0);
        if (form != nullptr) return form;
    }
    return CObjectPtr();
}

CFont* CExtractor::GetFirstFontResource() {
    m_iFont = 0;
    return GetNextFontResource();
}

CFont* CExtractor::GetNextFontResource() {
    if (!Traversed()) return nullptr;
    const auto& fonts = GetDocument()->GetFontObjects().fonts;
    while (m_iFont < fonts.size()) {
        auto* font = dynamic_cast<CFont*>(fonts[m_iFont++].get());
        // Descendant fonts are part of a composite font and are not reported on their own.
        if (font != nullptr && !font->IsDescendant()) return font;
    }
    return nullptr;
}

CColorSpace* CExtractor::GetFirstColorSpaceResource() {
    m_iColorSpace = 0;
    return GetNextColorSpaceResource();
}

CColorSpace* CExtractor::GetNextColorSpaceResource() {
    if (!Traversed() || m_iColorSpace >= m_colorSpaces.size()) return nullptr;
    return m_colorSpaces[m_iColorSpace++];
}

CObjectPtr CExtractor::GetFirstEmbeddedFile() {
    m_iEmbeddedFile = 0;
    return GetNextEmbeddedFile();
}

CObjectPtr CExtractor::GetNextEmbeddedFile() {
    if (!IsOpen() || m_iEmbeddedFile >= GetDocument()->GetEmbeddedFilesCount()) return CObjectPtr();
    return GetDocument()->GetEmbeddedFileNo(m_iEmbeddedFile++);
}

// Outline --------------------------------------------------------------------

COutlineItem* CExtractor::EnterOutlineItem(COutlineItem* item) {
    // Each item is entered once per pass, so links that lead back to an earlier item cannot make
    // the outline endless.
    if (item == nullptr || !m_outlineSeen.insert(item).second) return nullptr;
    m_outlinePath.push_back(item);
    return item;
}

COutlineItem* CExtractor::GetFirstOutlineItem() {
    m_outlinePath.clear();
    m_outlineSeen.clear();
    if (!IsOpen()) return nullptr;
    COutline* outline = GetDocument()->GetOutlines();
    return outline != nullptr ? EnterOutlineItem(outline->GetFirst()) : nullptr;
}

COutlineItem* CExtractor::GetNextOutlineItem(int maxLevel, bool openOnly) {
    if (!IsOpen() || m_outlinePath.empty()) return nullptr;
    COutlineItem* item = m_outlinePath.back();
    if (GetCurrentOutlineLevel() < maxLevel && (!openOnly || item->IsOpen())) {
        if (COutlineItem* child = EnterOutlineItem(item->GetFirst())) return child;
    }
    // Depth first: once there is no child to enter, the next sibling replaces the last item on the
    // path, or else the climb goes on. With A holding A1 and A2, then B, the path goes from A, A1
    // to A, A2 and then to B. An empty path ends the pass until GetFirstOutlineItem.
    while (!m_outlinePath.empty()) {
        COutlineItem* next = m_outlinePath.back()->GetNext();
        m_outlinePath.pop_back();
        if (COutlineItem* entered = EnterOutlineItem(next)) return entered;
    }
    return nullptr;
}

}  // namespace PDF
