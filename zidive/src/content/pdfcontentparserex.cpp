/*
 * Turns a content stream into a sequence of elements that a caller pulls one at a time: text runs,
 * images, paths, save and restore markers, and optional-content brackets. The operator handlers
 * append entries to a ring-buffer queue, each with its own copy of what it needs, and
 * GetNextElement runs operators until an entry can be handed out, then moves it into m_current,
 * where GetObject tells its kind. Paths, images and save or restore markers are queued only while
 * their extraction flag is set. Marked-content handlers keep the current MCID in the queue itself,
 * which stamps it on each entry as it is added.
 */
#include "content/pdfcontentparserex.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "content/pdfcontentgenerator.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfoptionalcontent.h"
#include "zidive/image/pdfimage.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

// Queue ---------------------------------------------------------------------

CContentFifo::CFifoEntry::CFifoEntry(CContentFifo* fifo) : m_gs(fifo->m_pDocument) {
    Clear();
}

// Frees neither the run nor the image, which are raw pointers, so whoever holds an entry calls
// Clear before it is destroyed, as Alloc and the destructors of the queue and the parser do.
CContentFifo::CFifoEntry::~CFifoEntry() = default;

// Releases what the entry owns and returns it to the blank state. The MCID fields stay as they
// are, since ShiftIn and TakeHead overwrite both.
void CContentFifo::CFifoEntry::Clear() {
    delete m_pText;
    m_pText = nullptr;
    // QueueImage may be given an empty object, so the pointer and the object it wraps are tested
    // separately.
    if (m_pImage != nullptr) {
        // Image data loaded for extraction is dropped again.
        if (*m_pImage != nullptr) {
            (*m_pImage)->SetDirty(false);
            (*m_pImage)->Unload();
        }
        delete m_pImage;
        m_pImage = nullptr;
    }
    m_pPath = CByteStreamPtr();
    m_gs.Clear();
    m_bSave = m_bRestore = m_bEndOC = false;
    m_ocExpression = CTextString();
}

// The document is set before Alloc runs, because each entry Alloc creates builds its graphics
// state from it.
CContentFifo::CContentFifo(CDocument* document) : m_pDocument(document) {
    Alloc(2);
}

CContentFifo::~CContentFifo() {
    Clear();
    for (auto& entry : m_pEntries) {
        if (entry != nullptr) entry->Clear();
    }
}

// Resizes the ring to n slots, never below the queued count, and lays the entries out from slot 0
// in queue order. With two slots, the head at 1 and both in use, old slots 1 and 0 become new
// slots 0 and 1. Only the owning pointers move, so a queued entry keeps its address.
void CContentFifo::Alloc(int n) {
    n = std::max(n, m_nCount);
    std::vector<std::unique_ptr<CFifoEntry>> entries(n);
    for (int i = 0; i < m_nCount; ++i) entries[i] = std::move(m_pEntries[(m_iHead + i) % m_nSize]);
    // What is left in the old ring are idle slots; they are cleared here as their destructor would
    // not free a run or an image.
    for (auto& old : m_pEntries) {
        if (old != nullptr) old->Clear();
    }
    for (auto& slot : entries) {
        if (slot == nullptr) slot = std::make_unique<CFifoEntry>(this);
    }
    m_pEntries = std::move(entries);
    m_nSize = n;
    m_iHead = 0;
    // For an empty queue the tail stands on the last slot, so that the next ShiftIn wraps round to
    // slot 0, where the head is.
    m_iTail = m_nCount > 0 ? m_nCount - 1 : n - 1;
}

// Adds a blank entry at the tail and returns it for the caller to fill; the queue keeps ownership.
// A full ring doubles first, so 2 slots become 4.
CContentFifo::CFifoEntry* CContentFifo::ShiftIn() {
    if (m_nCount == m_nSize) Alloc(2 * m_nCount);
    m_iTail = (m_iTail + 1) % m_nSize;
    ++m_nCount;
    CFifoEntry* entry = m_pEntries[m_iTail].get();
    // The previous owner took the run and the image.
    entry->m_pText = nullptr;
    entry->m_pImage = nullptr;
    entry->m_gs.Clear();
    entry->m_pPath = CByteStreamPtr();
    entry->m_bSave = entry->m_bRestore = entry->m_bEndOC = false;
    entry->m_ocExpression = CTextString();
    // The MCID is fixed at queueing time, so a later BDC or EMC does not change entries that still
    // wait.
    entry->m_iMCID = m_iMCID;
    entry->m_bHasMCID = m_bHasMCID;
    return entry;
}

// Removes the head but leaves it in its slot, so the caller must take its run and image or call
// Clear on it before the slot is used again: ShiftIn nulls both pointers without deleting them. On
// an empty queue the count and head stay put and an idle slot is returned.
CContentFifo::CFifoEntry* CContentFifo::ShiftOut() {
    CFifoEntry* entry = m_pEntries[m_iHead].get();
    if (m_nCount > 0) {
        --m_nCount;
        m_iHead = (m_iHead + 1) % m_nSize;
    }
    return entry;
}

void CContentFifo::Clear() {
    while (m_nCount > 0) ShiftOut()->Clear();
}

CExtractorContext::CExtractorContext(CDocument* document, const CObjectPtr& resources, const CPage& page)
    : CParserContext(document, resources), m_page(page) {}

// Parser --------------------------------------------------------------------

CContentParserEx::CContentParserEx(CDocument* document, IByteStream* stream, const CRect& box, int rotate)
    : CContentParser(document, stream, box, rotate), m_fifo(document), m_current(&m_fifo) {}

CContentParserEx::~CContentParserEx() {
    // The queue clears its own entries, but m_current lies outside it and its destructor would
    // leave its run and image allocated.
    m_current.Clear();
}

// Drops queued and current elements and any unfinished path. The change flags start as true, so
// the first text counts as moved, recoloured and in a new font. Extraction flags go back to false
// and have to be set after this call. Reset(bool) is not virtual in the base, so a call through a
// CContentParser pointer does not come here.
void CContentParserEx::Reset(bool pageSetUp) {
    m_fifo.Clear();
    m_current.Clear();
    m_pPath.reset();
    m_bTextMoved = m_bColorChanged = m_bFontChanged = true;
    m_bClip = false;
    m_bExtractText = m_bExtractImages = m_bExtractPaths = false;
    CContentParser::Reset(pageSetUp);
}

// Moves the oldest entry into m_current. The previous element's run and image are deleted first,
// so pointers to them end with this call.
void CContentParserEx::TakeHead() {
    m_current.Clear();
    CContentFifo::CFifoEntry* head = m_fifo.ShiftOut();
    // The current element takes the run and the image over.
    m_current.m_pText = std::exchange(head->m_pText, nullptr);
    m_current.m_pImage = std::exchange(head->m_pImage, nullptr);
    m_current.m_pPath = head->m_pPath;
    head->m_pPath = CByteStreamPtr();
    m_current.m_gs = head->m_gs;
    m_current.m_bSave = head->m_bSave;
    m_current.m_bRestore = head->m_bRestore;
    m_current.m_ocExpression = head->m_ocExpression;
    m_current.m_bEndOC = head->m_bEndOC;
    m_current.m_iMCID = head->m_iMCID;
    m_current.m_bHasMCID = head->m_bHasMCID;
}

// Hands out a waiting entry without parsing; otherwise runs one operator and looks again. An
// operator that queues several entries is thus followed by calls that only drain the queue.
int CContentParserEx::GetNextElement() {
    // A text run alone in the queue is held back as still open. It is released once another entry
    // stands behind it or parsing ends.
    const auto openRun = [this] { return m_fifo.GetCount() == 1 && m_fifo.Head()->m_pText != nullptr; };
    if (m_fifo.GetCount() > 0 && !openRun()) {
        TakeHead();
        return kElementReady;
    }
    const int token = CContentParser::GetNextOperator();
    if (m_fifo.GetCount() == 0) return token;
    const bool ended = token == kEndOfContent || token == kStopped;
    if (!ended && openRun()) return token;
    TakeHead();
    // At the end of the content kElementReady replaces the end token, so a caller that stops at
    // that token does not lose the last element. kStopped is passed on even though an element was
    // taken.
    return token == kEndOfContent ? kElementReady : token;
}

// The tests run in a fixed order and the first match decides. A run of length zero does not count
// as text, and an entry with nothing set gives eNone.
int CContentParserEx::GetObject() const {
    if (m_current.m_pText != nullptr && m_current.m_pText->m_nLength > 0) return eText;
    if (m_current.m_pImage != nullptr) return eImage;
    if (m_current.m_pPath != nullptr) return ePath;
    if (m_current.m_bSave) return eSave;
    if (m_current.m_bRestore) return eRestore;
    if (m_current.m_ocExpression.GetLength() > 0) return eBeginOC;
    if (m_current.m_bEndOC) return eEndOC;
    return eNone;
}

CParserContext* CContentParserEx::OnCreateContext(CDocument* document, const CObjectPtr& resources,
                                                  const CParserContext* parent) {
    // Hands the page of the invoking parse on to the form's context. A null parent or one of
    // another kind makes the cast null, and the form then gets a page around an empty object.
    const auto* extraction = dynamic_cast<const CExtractorContext*>(parent);
    return new CExtractorContext(document, resources,
                                 extraction != nullptr ? extraction->m_page : CPage(CObjectPtr()));
}

// State ---------------------------------------------------------------------

void CContentParserEx::OnCTM(const CTransformMatrix& matrix) {
    CContentParser::OnCTM(matrix);
    m_bFontChanged = true;
}

void CContentParserEx::OnHorizontalScaling(double scaling) {
    CContentParser::OnHorizontalScaling(scaling);
    m_bFontChanged = true;
}

void CContentParserEx::OnFont(const char* name, double size) {
    CContentParser::OnFont(name, size);
    // Raised without comparing, so selecting the same font again also counts as a change.
    m_bFontChanged = true;
}

void CContentParserEx::OnTextRise(double rise) {
    CContentParser::OnTextRise(rise);
    m_bFontChanged = true;
}

void CContentParserEx::OnBeginText() {
    CContentParser::OnBeginText();
    m_bTextMoved = true;
}

void CContentParserEx::OnMoveToNextLine(double tx, double ty) {
    CContentParser::OnMoveToNextLine(tx, ty);
    m_bTextMoved = true;
}

void CContentParserEx::OnTextMatrix(CTransformMatrix& matrix) {
    CContentParser::OnTextMatrix(matrix);
    m_bTextMoved = true;
}

void CContentParserEx::OnStrokeColor(const CColor& color, const char* pattern) {
    CContentParser::OnStrokeColor(color, pattern);
    m_bColorChanged = true;
}

void CContentParserEx::OnFillColor(const CColor& color, const char* pattern) {
    CContentParser::OnFillColor(color, pattern);
    m_bColorChanged = true;
}

// Queues a save or restore marker in sequence with the paths around it. Both callers do so after
// the base call and whether or not the base kept the state.
void CContentParserEx::QueueMarker(bool save) {
    CContentFifo::CFifoEntry* entry = m_fifo.ShiftIn();
    (save ? entry->m_bSave : entry->m_bRestore) = true;
}

void CContentParserEx::OnSave() {
    CContentParser::OnSave();
    if (m_bExtractPaths) QueueMarker(true);
}

void CContentParserEx::OnRestore() {
    CContentParser::OnRestore();
    if (m_bExtractPaths) QueueMarker(false);
}

// Paths ---------------------------------------------------------------------

namespace {

// Paths grow by this many points at first.
constexpr int kInitialPathPoints = 32;
constexpr unsigned long kPathBlockSize = 8192;

}  // namespace

void CContentParserEx::OnMove(double x, double y) {
    if (!m_bExtractPaths) return;
    // Only a move or a rectangle starts a path; lines, curves and closings without one are
    // ignored. Further moves add subpaths to it until PaintPath takes it. The clip flag belongs to
    // one path and is cleared with each new one.
    if (m_pPath == nullptr) {
        m_pPath = std::make_unique<CPath>(kInitialPathPoints);
        m_bClip = false;
    }
    m_pPath->MoveTo(x, y);
}

void CContentParserEx::OnRectangle(double x, double y, double w, double h) {
    if (!m_bExtractPaths) return;
    if (m_pPath == nullptr) {
        m_pPath = std::make_unique<CPath>(kInitialPathPoints);
        m_bClip = false;
    }
    m_pPath->Rectangle(x, y, w, h);
}

void CContentParserEx::OnLine(double x, double y) {
    if (m_bExtractPaths && m_pPath != nullptr) m_pPath->LineTo(x, y);
}

void CContentParserEx::OnCurve(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (m_bExtractPaths && m_pPath != nullptr) m_pPath->CurveTo(x1, y1, x2, y2, x3, y3);
}

void CContentParserEx::OnClosePath() {
    if (m_bExtractPaths && m_pPath != nullptr) m_pPath->CloseSubpath();
}

// The base's OnClipPathFillMode forwards here, so m_iFillRule can be set by a clipping operator as
// well as a painting one.
void CContentParserEx::OnFillMode(bool evenOdd) {
    CContentParser::OnFillMode(evenOdd);
    if (m_pPath != nullptr) m_pPath->m_iFillRule = evenOdd ? 1 : 0;
}

// Writes the collected path as a small content stream of its own and queues it with the graphics
// state. Moving m_pPath out ends the path, so the next move or rectangle begins a new one.
void CContentParserEx::PaintPath(bool fill, bool stroke) {
    if (!m_bExtractPaths || m_pPath == nullptr) return;
    const std::unique_ptr<CPath> path = std::move(m_pPath);
    const CByteStreamPtr stream(new ZAZ::CMemoryStream(0, kPathBlockSize));
    CContentGenerator generator(stream.Get());
    // The fill rule travels with the fragment: an even-odd donut keeps its
    // hole.
    generator.SetFillMode(path->m_iFillRule != 0);
    // Points are written already transformed by the CTM, while the queued m_gs still contains that
    // CTM; applying it to the fragment again would transform the path twice.
    const CTransformMatrix& ctm = m_gs.m_ctm;
    const auto point = [&](int i) {
        CPoint p = path->m_pPoints[i];
        ctm.Transform(p);
        return p;
    };
    for (int i = 0; i < path->m_nCount; ++i) {
        // The low six bits give the segment kind: 0 a move, 1 a line, anything else a curve of
        // three points. Bit 0x80 closes the subpath.
        const int kind = path->m_pTypes[i] & 0x3F;
        if (kind == 0) {
            const CPoint p = point(i);
            generator.Move(p.x, p.y);
        } else if (kind == 1) {
            const CPoint p = point(i);
            generator.Line(p.x, p.y);
        } else if (i + 2 < path->m_nCount) {
            const CPoint p1 = point(i), p2 = point(i + 1), p3 = point(i + 2);
            generator.Curve(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
            // Steps to the curve's last point, whose close bit is the one read below. A curve
            // starting at point 1 uses points 1 to 3, tests the bit of 3, and the loop goes on at
            // 4.
            i += 2;
        }
        if ((path->m_pTypes[i] & 0x80) != 0) generator.CloseSubpath();
    }
    // PDF wants the clipping operator between the path's construction and its painting operator,
    // so this has to precede the fill and stroke calls.
    if (m_bClip) generator.SetClipPath();
    if (fill && stroke) {
        generator.StrokeAndFillPath();
    } else if (fill) {
        generator.FillPath();
    } else if (stroke) {
        generator.StrokePath();
    }
    CContentFifo::CFifoEntry* entry = m_fifo.ShiftIn();
    entry->m_gs = m_gs;
    generator.EndStream();
    // Read from its start by whoever takes it.
    stream->Seek(0);
    entry->m_pPath = stream;
}

// Images --------------------------------------------------------------------

void CContentParserEx::QueueImage(const CObjectPtr& object) {
    CContentFifo::CFifoEntry* entry = m_fifo.ShiftIn();
    auto* image = new CImage(object, m_pDocument);
    entry->m_pImage = image;
    double x = -1, y = -1;
    image->ComputeDPI(m_gs.m_ctm, x, y, true);
    image->SetXDPI(x);
    image->SetYDPI(y);
    entry->m_gs = m_gs;
    // PDF paints an image into the unit square, so its corners through the CTM give its place.
    // With the matrix 200 0 0 100 50 700 the quad spans (50, 700) to (250, 800).
    image->SetPageQuad(ZAZ::CQuadPoints(ZAZ::CRect(0, 0, 1, 1), m_gs.m_ctm));
}

void CContentParserEx::OnInvokeImageXObject(const char* name) {
    CContentParser::OnInvokeImageXObject(name);
    m_bEmpty = false;
    if (!m_bExtractImages) return;
    QueueImage(m_pContext != nullptr ? m_pContext->m_resources.GetXObject(m_pDocument, name) : CObjectPtr());
}

void CContentParserEx::OnInlineImage(const CObjectPtr& image) {
    if (!m_bExtractImages) return;
    const char* key = Entry(image, "CS") != nullptr ? "CS" : "ColorSpace";
    const char* name = NameOf(Entry(image, key));
    static constexpr const char* kDevice[] = {"G", "RGB", "CMYK", "DeviceGray", "DeviceRGB", "DeviceCMYK"};
    // An image mask has no colour space, and an inline one may be an array: only a name is looked up.
    if (name == nullptr) {
        QueueImage(image);
        return;
    }
    const bool device = std::any_of(std::begin(kDevice), std::end(kDevice),
                                    [&](const char* n) { return std::strcmp(n, name) == 0; });
    // A name other than a device space means something only in the current resources, so the
    // dictionary entry is replaced by the space's own object before the image is queued. When the
    // lookup finds nothing the name stays.
    if (!device && m_pContext != nullptr) {
        if (CColorSpace* space = m_pContext->m_resources.GetColorSpace(m_pDocument, name)) {
            const CObjectPtr& value = static_cast<const CPtrSemanticObject&>(*space);
            if (value != nullptr) image->AddEntry(key, value);
        }
    }
    QueueImage(image);
}

// Marked content ------------------------------------------------------------

namespace {

// The MCID entry at the top level of a property list given as operands.
bool FindMCID(const CContentOperand* properties, int count, std::int32_t& mcid) {
    // Brackets are counted before the test, so entries directly inside the outer dictionary are at
    // depth 1. In << /A << /MCID 7 >> /MCID 3 >> the 7 is at depth 2 and is passed over, and 3 is
    // returned.
    int depth = 0;
    for (int i = 0; i < count; ++i) {
        const CContentOperand& entry = properties[i];
        if (entry.m_kind == CScanner::eTokenArrayBegin || entry.m_kind == CScanner::eTokenDictBegin) ++depth;
        if (entry.m_kind == CScanner::eTokenArrayEnd || entry.m_kind == CScanner::eTokenDictEnd) --depth;
        if (depth == 1 && entry.m_kind == CScanner::eTokenName && i + 1 < count &&
            std::strcmp(entry.Name(), "MCID") == 0 && properties[i + 1].m_kind == CScanner::eTokenInteger) {
            mcid = static_cast<std::int32_t>(properties[i + 1].m_iValue);
            return true;
        }
    }
    return false;
}

// Whether a group of the document's list is the dictionary named in content
// (which may be the reference or the referenced value).
bool SameGroup(const CObjectPtr& listed, const CObjectPtr& named) {
    return listed == named ||
           (listed != nullptr && named != nullptr && listed->GetValueObject() == named->GetValueObject() &&
            listed->GetValueObject() != nullptr);
}

}  // namespace

// Gives the visibility condition as text over indices into the document's group list: a plain
// group at index 2 gives "2", a membership dictionary one term per listed group. Empty when
// nothing matches, which the caller takes as no condition. The caller has checked that m_pDocument
// is not null.
CTextString CContentParserEx::OCExpression(const CObjectPtr& properties) const {
    const auto indexOf = [this](const CObjectPtr& group) {
        for (int j = 0; j < m_pDocument->GetOCGCount(); ++j) {
            if (SameGroup(m_pDocument->GetOCG(j)->GetObject(), group)) return j;
        }
        return -1;
    };
    std::string expression;
    if (!NameIs(Entry(properties, "Type"), "OCMD")) {
        const int j = indexOf(properties);
        if (j >= 0) expression = std::to_string(j);
        return CTextString(expression.c_str());
    }
    CObjectPtr groups = Entry(properties, "OCGs");
    const char* policy = NameOf(Entry(properties, "P"));
    // AnyOn is the default PDF gives a membership dictionary without a policy.
    if (policy == nullptr) policy = "AnyOn";
    struct TPolicy {
        const char* name;
        const char* separator;
        const char* prefix;
    };
    static constexpr TPolicy kPolicies[] = {
        {"AllOn", " && ", ""}, {"AnyOn", " || ", ""}, {"AllOff", " && ", "!"}, {"AnyOff", " || ", "!"}};
    const TPolicy* chosen = nullptr;
    for (const TPolicy& p : kPolicies) {
        if (std::strcmp(p.name, policy) == 0) chosen = &p;
    }
    // An unknown policy or absent groups give no expression, so the sequence is queued without a
    // bracket.
    if (chosen == nullptr || groups == nullptr) return CTextString();
    const int count = IsArray(groups) ? groups->GetSize() : 1;
    for (int i = 0; i < count; ++i) {
        const CObjectPtr group = IsArray(groups) ? groups->GetAt(i) : groups;
        // Groups absent from the document's list add no term. For groups at 0 and 3, AllOff gives
        // "!0 && !3" and AnyOn gives "0 || 3".
        for (int j = 0; j < m_pDocument->GetOCGCount(); ++j) {
            if (!SameGroup(m_pDocument->GetOCG(j)->GetObject(), group)) continue;
            if (!expression.empty()) expression += chosen->separator;
            expression += chosen->prefix + std::to_string(j);
        }
    }
    return CTextString(expression.c_str());
}

void CContentParserEx::QueueOC(const CTextString& expression) {
    m_fifo.ShiftIn()->m_ocExpression = expression;
}

void CContentParserEx::OnBeginMarkedContent(const char* tag, CContentOperand* properties, int count) {
    std::int32_t mcid = 0;
    const bool hasMCID = properties != nullptr && FindMCID(properties, count, mcid);
    const int level = m_iMarkedContentDepth;
    if (level < kMaxMarkedContentDepth) {
        // The base call below raises the depth, so the level about to open is level + 1; the bound
        // keeps that index at kMaxMarkedContentDepth or less.
        m_pOCLevel[level + 1] = 0;
        if (m_pDocument != nullptr && tag != nullptr && std::strcmp(tag, "OC") == 0 && count == 1 &&
            properties != nullptr && properties->m_kind == CScanner::eTokenName && m_pContext != nullptr) {
            const CObjectPtr group = m_pContext->m_resources.GetProperties(m_pDocument, properties->Name());
            const CTextString expression = IsDictionary(group) ? OCExpression(group) : CTextString();
            if (expression.GetLength() > 0) {
                QueueOC(expression);
                m_pOCLevel[level + 1] = 1;
            }
        }
    }
    CContentParser::OnBeginMarkedContent(tag, properties, count);
    // An unchanged depth means the base opened no level, so the MCID in force stays.
    if (m_iMarkedContentDepth == level) return;
    // The identifier covers the sequence up to its EMC, nested sequences
    // included.
    const int depth = m_iMarkedContentDepth;
    // A sequence without an MCID inherits its parent's: inside one with MCID 4, a nested BMC also
    // stores 4 at its own depth.
    m_aMCID[depth] = hasMCID ? mcid : m_aMCID[depth - 1];
    m_aHasMCID[depth] = hasMCID || m_aHasMCID[depth - 1];
    m_fifo.m_iMCID = m_aMCID[depth];
    m_fifo.m_bHasMCID = m_aHasMCID[depth];
}

void CContentParserEx::OnEndMarkedContent() {
    // The closing bracket is queued before the base call lowers the depth, so level still names
    // the sequence being closed and the entry carries that sequence's MCID.
    const int level = m_iMarkedContentDepth;
    if (level > 0 && m_pOCLevel[level] != 0) {
        m_fifo.ShiftIn()->m_bEndOC = true;
        m_pOCLevel[level] = 0;
    }
    CContentParser::OnEndMarkedContent();
    // Back at the enclosing level, its stored MCID applies again to what is queued next; at depth
    // 0 that is slot 0, the value outside any sequence.
    const int depth = m_iMarkedContentDepth;
    m_fifo.m_iMCID = m_aMCID[depth];
    m_fifo.m_bHasMCID = m_aHasMCID[depth];
}

}  // namespace PDF
