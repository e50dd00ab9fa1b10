// Links of the C interface: the handle of each kind of link, the link list
// of a page, links created over rectangles or quadrilaterals, copies
// between documents, and what every link shares (area, flags, border).
#include "calvorin_gantrel_links.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "calvorin_gantrel_copy.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_factories.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_filereference.h"
#include "calvorin_gantrel_strokes.h"
#include "calvorin_gantrel_text.h"
#include "cvrndoc/doccolorspaceimpl.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/gtl/gtldocument.h"

namespace {

constexpr CWideLiteral kLinkOfOtherDocument("The link object belongs to a different document.");
constexpr CWideLiteral kAlreadyAdded("The link has already been added to a list.");
constexpr CWideLiteral kFileOfOtherDocument("The file reference object belongs to a different document.");
constexpr CWideLiteral kNotAPdf("The embedded file is not a PDF.");
constexpr CWideLiteral kBorderOfOtherDocument("The border style object belongs to a different document.");

// The code the document layer reports for a file that needs a password.
constexpr TPDFErrorCode kWrongPassword = 0x80410112;

using PDF::CLinkAnnotation;

// GetType may give null, as the check allows for, and strcmp on a null pointer is undefined, so
// such a link matches no type. The comparison is exact and case-sensitive: "URI" matches, "Uri"
// does not.
bool HasActionOfType(const CLinkAnnotation& link, const char* type) {
    const char* actual = link.GetAction().GetType();
    return actual != nullptr && std::strcmp(actual, type) == 0;
}

// A name or string must resolve in the document that lookups use, or be a
// name the document being created entered itself: those are written into
// its name tree when it closes, and until then only the tree it collects
// them in knows them. Any other destination object counts as it is.
bool HasFollowableDestination(const CLinkAnnotation& link, const TQlxPdf_Document& document) {
    const PDF::CDestination destination = link.GetDestination();
    if (destination.IsEmpty()) return false;
    PDF::CObject* object = destination.Get();
    if (!object->IsName() && !object->IsString()) return true;
    // The lookup document can be null, so the name tree of the document being created is a second
    // source, not a replacement. Names and strings are both looked up first.
    const PDFDOC::CDocument* lookups = document.GetDocument();
    if (lookups != nullptr && !lookups->GetDestination(destination.GetObject()).IsEmpty()) return true;
    PDF::GTL::COutputDocument* output = document.GetOutputDocument();
    // Only strings are searched in the collected tree. A name object that the lookup above does
    // not resolve is not followable, even in a document being created.
    return output != nullptr && object->IsString() &&
           output->GetDestsTree()[object->GetStringValue()] != nullptr;
}

// Decides what a link list shows. Web links and links to embedded PDFs count by their action type
// alone. Any other link needs a destination that can be followed, so a link to an undefined name
// stays on its page but appears in no list and is not counted.
bool IsListed(const CLinkAnnotation& link, const TQlxPdf_Document& document) {
    return HasActionOfType(link, "URI") || HasActionOfType(link, "GoToE") ||
           HasFollowableDestination(link, document);
}

}  // namespace

// ---- Handles ---------------------------------------------------------------------------

TQlxPdfNav_Link::TQlxPdfNav_Link(TQlxPdf_Document* document, CLinkAnnotation* link)
    : TComparedModelChild(document), m_pLink(link), m_pPage(link->GetPage()) {}

// Picks the handle class from the link's content, the action type before the destination. The test
// for an internal link is weaker here than in IsOfKind: any destination that is not empty gives a
// TQlxPdfNav_InternalLink, even a name that does not resolve. A link with neither gets the plain
// TQlxPdfNav_Link. A null link gives null, with no failure stored here.
TQlxPdfNav_Link* TQlxPdfNav_Link::Create(TQlxPdf_Document* document,
                                         const ZAZ::CObjectPtr<CLinkAnnotation>& link) {
    if (link == nullptr) return nullptr;
    CLinkAnnotation* l = link.Get();
    if (HasActionOfType(*l, "URI")) return new TQlxPdfNav_WebLink(document, l);
    if (HasActionOfType(*l, "GoToE")) return new TQlxPdfNav_EmbeddedPdfLink(document, l);
    if (!l->GetDestination().IsEmpty()) return new TQlxPdfNav_InternalLink(document, l);
    return new TQlxPdfNav_Link(document, l);
}

// Tests the link as it is now, not as it was when the handle was made. A named destination may
// therefore start to count once the name is entered in the output document's tree. The web and
// embedded PDF versions below read the current action type in the same way.
bool TQlxPdfNav_InternalLink::IsOfKind() const {
    return HasFollowableDestination(*m_pLink, *m_pDocument);
}

bool TQlxPdfNav_WebLink::IsOfKind() const {
    return HasActionOfType(*m_pLink, "URI");
}

bool TQlxPdfNav_EmbeddedPdfLink::IsOfKind() const {
    return HasActionOfType(*m_pLink, "GoToE");
}

// ---- Link lists ------------------------------------------------------------------------

const std::vector<ZAZ::CObjectPtr<CLinkAnnotation>>& TQlxPdfNav_LinkList::GetListed() {
    // The gathered links are kept in m_listed and gathered again only when the page's annotation
    // count differs from the one they were gathered at. With 5 annotations at the last gathering
    // and 6 now, after QlxPdfNav_LinkList_Add, the next call rebuilds the list. A rebuild changes
    // the returned vector in place, so callers should not keep references to its elements across
    // calls.
    const int held = m_pPage->GetCorePage().GetAnnotCount();
    if (held == m_nListedFrom) return m_listed;
    m_listed.clear();
    const int count = m_pPage->GetAnnotationCount();
    for (int index = 0; index < count; ++index) {
        const ZAZ::CObjectPtr<PDF::CAnnotation> annotation = m_pPage->GetAnnotation(index);
        // The cast gives null for annotations of other kinds, which are skipped. Page order is
        // kept, so an index in the list is a position among listed links, not among the page's
        // annotations: if annotations 0 and 2 are listed links and 1 is a note, list index 1 is
        // annotation 2.
        auto* link = dynamic_cast<CLinkAnnotation*>(annotation.Get());
        if (link != nullptr && IsListed(*link, *m_pDocument)) m_listed.emplace_back(link);
    }
    // Recorded only after the loop has finished, so a gathering that an exception cuts short is
    // not taken for a complete one at this count.
    m_nListedFrom = held;
    return m_listed;
}

QLX_EXPORT TQlxPdfNav_LinkList* QlxPdf_Page_GetLinks(TQlxPdf_Page* page) {
    return Barrier([&]() -> TQlxPdfNav_LinkList* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(page)) return Refused<TQlxPdfNav_LinkList*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return HandedOut(new TQlxPdfNav_LinkList(page->m_pDocument, page->m_pPage));
    });
}

// Failure returns -1, because 0 is a valid answer for a page without listed links.
QLX_EXPORT int QlxPdfNav_LinkList_GetCount(TQlxPdfNav_LinkList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return static_cast<int>(list->GetListed().size());
    });
}

// Makes a new handle object at each call, so asking twice for one index gives two handles on the
// same annotation. The class of the handle is chosen by TQlxPdfNav_Link::Create.
QLX_EXPORT TQlxPdfNav_Link* QlxPdfNav_LinkList_Get(TQlxPdfNav_LinkList* list, int index) {
    return Barrier([&]() -> TQlxPdfNav_Link* {
        using R = TQlxPdfNav_Link*;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
        const auto& listed = list->GetListed();
        // The negative test comes first, so the cast to an unsigned type only sees values from 0
        // up. With 3 listed links, 0 to 2 are accepted, and an empty list refuses every index.
        if (index < 0 || static_cast<std::size_t>(index) >= listed.size())
            return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        return HandedOut(TQlxPdfNav_Link::Create(list->m_pDocument, listed[static_cast<std::size_t>(index)]));
    });
}

// Puts a created link on the list's page. An unusable list is a state error, while an unusable
// link is an argument error, since the list is the object acted on. The link's document and page
// are read only after its handle has been tested.
QLX_EXPORT bool QlxPdfNav_LinkList_Add(TQlxPdfNav_LinkList* list, TQlxPdfNav_Link* link) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (list->m_pDocument->GetOutputDocument() == nullptr)
            return Refused<bool>(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        if (!IsUsableHandle(link)) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (link->m_pDocument != list->m_pDocument)
            return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kLinkOfOtherDocument.units);
        // A link belongs to at most one page, and having a page is the mark of having been added.
        // Links obtained from a page's list are refused here for the same reason.
        if (link->m_pLink->GetPage() != nullptr)
            return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kAlreadyAdded.units);
        // m_listed is not touched here. The page's higher annotation count makes GetListed gather
        // again, and IsListed then decides whether the new link shows up.
        if (!list->m_pPage->AddAnnotation(link->m_pLink.Get(), nullptr))
            return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return true;
    });
}

// ---- Creation --------------------------------------------------------------------------

namespace {

bool IsFinite(const ZAZ::CPoint& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// A rectangle the file can hold: given, and of finite numbers only.
bool IsUsableRectangle(const TQlxGeomReal_Rectangle* rectangle) {
    // Null is tested first, as the other tests read through the pointer. The order of the edges is
    // not tested: a rectangle whose left exceeds its right passes.
    return rectangle != nullptr && std::isfinite(rectangle->left) && std::isfinite(rectangle->bottom) &&
           std::isfinite(rectangle->right) && std::isfinite(rectangle->top);
}

// The list's quadrilaterals for the document layer; false for a missing or
// empty list and for one with a value that is not finite.
bool UsableQuadrilaterals(TQlxGeomReal_QuadrilateralList* list, PDF::GTL::CQuadPointsBuffer& quads) {
    // An empty list is refused because it would describe a link with no area.
    if (!IsUsableHandle(list) || list->m_quadrilaterals.empty()) return false;
    for (const ZAZ::CQuadPoints& quad : list->m_quadrilaterals) {
        if (!IsFinite(quad.p1) || !IsFinite(quad.p2) || !IsFinite(quad.p3) || !IsFinite(quad.p4))
            return false;
        // Quadrilaterals are copied as they are tested, so one bad value late in the list leaves
        // the earlier ones in quads. After a false result its content must not be used, which
        // CLinkArea ensures through its usable flag.
        quads.push_back(quad);
    }
    return true;
}

// The output document links are created in, after the creation checks of
// the document handle; null with the failure stored otherwise.
PDF::GTL::COutputDocument* CreatingDocument(TQlxPdf_Document* document, ZAZ::CLastErrorSetter& lastError,
                                            TQlx_ErrorCode invalid = QLX_ERROR_ILLEGAL_ARGUMENT) {
    // Callers choose the code for an unusable document, since the exports differ: creating a web
    // link from quadrilaterals reports an illegal state, the others an illegal argument. The code
    // for a document that is read only is the same for all of them.
    if (!IsUsableHandle(document)) return Refused<PDF::GTL::COutputDocument*>(lastError, invalid);
    PDF::GTL::COutputDocument* output = document->GetOutputDocument();
    if (output == nullptr)
        return Refused<PDF::GTL::COutputDocument*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT,
                                                   g_szErrorDocReadOnly);
    return output;
}

// The area of a new link: a rectangle or a quadrilateral list, each tested
// and converted for the document layer.
class CLinkArea {
public:
    // Construction never reports a failure, it only records whether the area is usable. The area
    // is built before the document is looked at, yet the creation functions test the document
    // first, so with both invalid the caller gets the document's failure.
    explicit CLinkArea(const TQlxGeomReal_Rectangle* rectangle) : m_bUsable(IsUsableRectangle(rectangle)) {
        // The rectangle may be null here, so it is read only when the flag allows it. Otherwise
        // m_rect stays as default constructed and is not to be used.
        if (m_bUsable)
            m_rect = PDF::CRect(rectangle->left, rectangle->bottom, rectangle->right, rectangle->top);
    }
    explicit CLinkArea(TQlxGeomReal_QuadrilateralList* list)
        : m_bQuads(true), m_bUsable(UsableQuadrilaterals(list, m_quads)) {}

    bool IsUsable() const { return m_bUsable; }

    // Requires IsUsable(). The type of target, a destination or an action, selects the overload of
    // CreateLinkAnnotation, so one template serves all kinds of link and both forms of area.
    template <class Target>
    ZAZ::CObjectPtr<CLinkAnnotation> Create(PDF::GTL::COutputDocument& output, const Target& target) const {
        return m_bQuads ? output.CreateLinkAnnotation(m_quads, target)
                        : output.CreateLinkAnnotation(m_rect, target);
    }

private:
    // The buffer before the flag that the quadrilateral constructor fills
    // it for.
    PDF::CRect m_rect;
    PDF::GTL::CQuadPointsBuffer m_quads;
    bool m_bQuads = false;
    // Members are initialised in the order of declaration, whatever order a constructor lists them
    // in. Moved above m_quads, this flag's initialiser would fill a buffer that has not been
    // constructed yet, and the buffer's own construction would then follow.
    bool m_bUsable;
};

// Shared last step of the creation functions, run after their checks. A null from the document
// layer is passed on as null, and this template stores no failure of its own. The new link is not
// put on a page here: that takes a call of QlxPdfNav_LinkList_Add.
template <class H, class Target>
H* CreateLink(TQlxPdf_Document* document, PDF::GTL::COutputDocument& output, const CLinkArea& area,
              const Target& target) {
    const ZAZ::CObjectPtr<CLinkAnnotation> link = area.Create(output, target);
    return link != nullptr ? HandedOut(new H(document, link.Get())) : nullptr;
}

TQlxPdfNav_InternalLink* CreateInternalLink(TQlxPdf_Document* document, const CLinkArea& area,
                                            TQlxPdfNav_Destination* destination) {
    ZAZ::CLastErrorSetter lastError;
    PDF::GTL::COutputDocument* output = CreatingDocument(document, lastError);
    if (output == nullptr) return nullptr;
    // The order matters: the destination's document is read only once its handle has been found
    // usable. A destination of another document is refused because its object belongs to that
    // other document.
    if (!area.IsUsable() || !IsUsableHandle(destination) || destination->m_pDocument != document)
        return Refused<TQlxPdfNav_InternalLink*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return CreateLink<TQlxPdfNav_InternalLink>(document, *output, area,
                                               PDF::CDestination(destination->GetObject()));
}

TQlxPdfNav_WebLink* CreateWebLink(TQlxPdf_Document* document, const CLinkArea& area,
                                  const unsigned short* uri, TQlx_ErrorCode invalidDocument) {
    ZAZ::CLastErrorSetter lastError;
    PDF::GTL::COutputDocument* output = CreatingDocument(document, lastError, invalidDocument);
    if (output == nullptr) return nullptr;
    // A null address and one of length zero are both refused. Beyond that the text is not
    // examined, so its syntax is left to the caller.
    if (!area.IsUsable() || uri == nullptr || uri[0] == 0)
        return Refused<TQlxPdfNav_WebLink*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return CreateLink<TQlxPdfNav_WebLink>(document, *output, area, PDF::CActionURI::CreateNew(uri));
}

// Accepts the ending in all lower or all upper case only. For "report.PDF", 10 units long, end
// points at unit 6, the dot, and the second comparison matches. A mixed ending such as ".Pdf"
// gives false, and the caller then tests the data instead. The name ".pdf" alone passes with
// exactly 4 units, and a null name counts as length 0.
bool EndsWithPdf(const PDF::CEmbeddedFile::CUTF16& name) {
    static constexpr unsigned short kLower[] = {'.', 'p', 'd', 'f'};
    static constexpr unsigned short kUpper[] = {'.', 'P', 'D', 'F'};
    const unsigned short* units = name;
    const std::size_t length = units != nullptr ? ZAZ::detail::TextLength(units) : 0;
    if (length < 4) return false;
    const unsigned short* end = units + length - 4;
    return std::equal(end, end + 4, kLower) || std::equal(end, end + 4, kUpper);
}

// Whether the data opens as a PDF document, or is one that needs a
// password. The data is read from its start and rewound after.
bool OpensAsPdf(PDF::CEmbeddedFile& file) {
    PDF::IByteStream* data = file.GetStream();
    if (data == nullptr) return false;
    // A handler of its own for the probe, with printing off, because a file that is not a PDF is
    // an expected outcome here. It is declared outside the inner block so that its last code can
    // still be read once the probe is gone.
    ZAZ::CAPIErrorHandler handler;
    handler.SetPrintErrors(false);
    bool opened = false;
    {
        // The inner block ends the probe's life before the stream is rewound, so nothing of the
        // probe still reads from the stream afterwards.
        PDF::CDocument probe(&handler);
        opened = probe.Open(data, PDF::CTextString(), false);
        probe.Close();
    }
    // Done whether or not the probe opened, because the stream belongs to the embedded file, and a
    // later reader would otherwise start wherever the probe stopped.
    data->Reset();
    return opened || handler.GetLastCode() == kWrongPassword;
}

TQlxPdfNav_EmbeddedPdfLink* CreateEmbeddedPdfLink(TQlxPdf_Document* document, const CLinkArea& area,
                                                  TQlxPdf_FileReference* file) {
    using R = TQlxPdfNav_EmbeddedPdfLink*;
    ZAZ::CLastErrorSetter lastError;
    PDF::GTL::COutputDocument* output = CreatingDocument(document, lastError);
    if (output == nullptr) return nullptr;
    if (!area.IsUsable() || !IsUsableHandle(file)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (file->m_pDocument != document)
        return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kFileOfOtherDocument.units);
    PDF::CEmbeddedFile& embedded = *file->m_pFile;
    // The name is tested first, and the data is opened only when the name does not settle it. A
    // file named "a.pdf" is thus accepted without its stream being read, while "a.bin" is accepted
    // only if OpensAsPdf says so.
    if (!EndsWithPdf(embedded.GetFileName()) && !OpensAsPdf(embedded))
        return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kNotAPdf.units);
    // No export hands out the file of a file attachment yet, whose link
    // would name the annotation's page and place instead of the file.
    if (embedded.GetUsedInAnnot()) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    // The action refers to the file by its name, not by the handle or the stream.
    return CreateLink<TQlxPdfNav_EmbeddedPdfLink>(document, *output, area,
                                                  PDF::CActionGoToE::CreateNew(embedded.GetFileName()));
}

}  // namespace

QLX_EXPORT TQlxPdfNav_InternalLink* QlxPdfNav_InternalLink_Create(TQlxPdf_Document* document,
                                                                  const TQlxGeomReal_Rectangle* rectangle,
                                                                  TQlxPdfNav_Destination* destination) {
    return Barrier([&]() -> TQlxPdfNav_InternalLink* {
        return CreateInternalLink(document, CLinkArea(rectangle), destination);
    });
}

QLX_EXPORT TQlxPdfNav_InternalLink* QlxPdfNav_InternalLink_CreateFromQuadrilaterals(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals,
    TQlxPdfNav_Destination* destination) {
    return Barrier([&]() -> TQlxPdfNav_InternalLink* {
        return CreateInternalLink(document, CLinkArea(quadrilaterals), destination);
    });
}

QLX_EXPORT TQlxPdfNav_WebLink* QlxPdfNav_WebLink_CreateW(TQlxPdf_Document* document,
                                                         const TQlxGeomReal_Rectangle* rectangle,
                                                         const unsigned short* uri) {
    return Barrier([&]() -> TQlxPdfNav_WebLink* {
        return CreateWebLink(document, CLinkArea(rectangle), uri, QLX_ERROR_ILLEGAL_ARGUMENT);
    });
}

QLX_EXPORT TQlxPdfNav_WebLink* QlxPdfNav_WebLink_CreateA(TQlxPdf_Document* document,
                                                         const TQlxGeomReal_Rectangle* rectangle,
                                                         const char* uri) {
    return Barrier([&]() -> TQlxPdfNav_WebLink* {
        // The converted text is a temporary that lives until the end of this full expression, so
        // it outlasts the call that uses it. No error setter is made here: the wide version does
        // all the checks and stores the result. The quadrilateral version below works the same
        // way.
        return QlxPdfNav_WebLink_CreateW(document, rectangle, CWideArgument(uri));
    });
}

QLX_EXPORT TQlxPdfNav_WebLink* QlxPdfNav_WebLink_CreateFromQuadrilateralsW(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals, const unsigned short* uri) {
    return Barrier([&]() -> TQlxPdfNav_WebLink* {
        // This pair of exports reports an unusable document as an illegal state, unlike the
        // rectangle version above, which passes an illegal argument. Callers can see the
        // difference, so the two are not interchangeable.
        return CreateWebLink(document, CLinkArea(quadrilaterals), uri, QLX_ERROR_ILLEGAL_STATE);
    });
}

QLX_EXPORT TQlxPdfNav_WebLink* QlxPdfNav_WebLink_CreateFromQuadrilateralsA(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals, const char* uri) {
    return Barrier([&]() -> TQlxPdfNav_WebLink* {
        return QlxPdfNav_WebLink_CreateFromQuadrilateralsW(document, quadrilaterals, CWideArgument(uri));
    });
}

QLX_EXPORT TQlxPdfNav_EmbeddedPdfLink* QlxPdfNav_EmbeddedPdfLink_Create(
    TQlxPdf_Document* document, const TQlxGeomReal_Rectangle* rectangle, TQlxPdf_FileReference* file) {
    return Barrier([&]() -> TQlxPdfNav_EmbeddedPdfLink* {
        return CreateEmbeddedPdfLink(document, CLinkArea(rectangle), file);
    });
}

QLX_EXPORT TQlxPdfNav_EmbeddedPdfLink* QlxPdfNav_EmbeddedPdfLink_CreateFromQuadrilaterals(
    TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals, TQlxPdf_FileReference* file) {
    return Barrier([&]() -> TQlxPdfNav_EmbeddedPdfLink* {
        return CreateEmbeddedPdfLink(document, CLinkArea(quadrilaterals), file);
    });
}

// ---- Copies ----------------------------------------------------------------------------

QLX_EXPORT TQlxPdfNav_Link* QlxPdfNav_Link_Copy(TQlxPdf_Document* document, TQlxPdfNav_Link* link) {
    return Barrier([&]() -> TQlxPdfNav_Link* {
        using R = TQlxPdfNav_Link*;
        ZAZ::CLastErrorSetter lastError;
        // AnnotationCopyTarget is given lastError and makes the checks on both handles, so a null
        // result is returned without storing a code here.
        PDF::GTL::COutputDocument* output = AnnotationCopyTarget(lastError, document, link);
        if (output == nullptr) return nullptr;
        PDF::GTL::CInputDocument* input = link->m_pDocument->GetInputDocument();
        const ZAZ::CObjectPtr<PDF::CAnnotation> copy =
            output->CopyAnnotation(input, ZAZ::CObjectPtr<PDF::CAnnotation>(link->m_pLink.Get()));
        // The cast gives null both when nothing was copied and when the copy is not a link, so one
        // test covers both cases.
        auto* copied = dynamic_cast<CLinkAnnotation*>(copy.Get());
        if (copied == nullptr) return Refused<R>(lastError, QLX_ERROR_IO);
        // The kind of the new handle is worked out from the copy in the target document, not taken
        // over from the source handle. The copy is not added to a page here.
        return HandedOut(TQlxPdfNav_Link::Create(document, ZAZ::CObjectPtr<CLinkAnnotation>(copied)));
    });
}

// ---- What every link has ---------------------------------------------------------------

namespace {

// The value read from a usable link, else R() with code 2.
template <class R, class H, class Read>
R ReadLink(H* link, Read&& read) {
    // The setter lives while read runs and is passed to it, so a reader can store a refusal of its
    // own, such as for a null output pointer.
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(link)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return read(*link->m_pLink, lastError);
}

// Maps raw points of the page that holds link into its logical
// coordinates; a link on no page keeps its values. False when the page has
// no object or its transform does not invert.
bool ToLogical(const CLinkAnnotation& link, ZAZ::CPoint* points, int count) {
    const PDF::CPage_new* page = link.GetPage();
    if (page == nullptr) return true;
    PDF::CObject* object = page->GetObject();
    if (object == nullptr) return false;
    // Despite its name, the matrix holds the mapping from logical to raw coordinates until Invert
    // has succeeded in the next step. The points are changed in place only after that, so a false
    // result leaves them as they were.
    PDF::CTransformMatrix toLogical = PDF::GTL::CPage::LtoRTransform(PDF::CPage(PDF::CObjectPtr(object)));
    if (!toLogical.Invert()) return false;
    // The qualified name selects the base class's Transform, which takes an array of points and a
    // count. A count of 0, from a link without an area, is passed through as it is.
    toLogical.ZAZ::CTransformMatrix::Transform(points, count);
    return true;
}

// The quadrilaterals of complete groups of eight numbers; without any, the
// rectangle as one, none for a rectangle of zeros. The held numbers are
// read so that the reading does not give the link quadrilaterals of its
// own.
std::vector<ZAZ::CPoint> AreaCorners(const CLinkAnnotation& link) {
    // Works in steps of eight numbers, four points each, and ignores an incomplete rest: 17
    // numbers give groups at 0 and 8, while 16 + 8 exceeds 17, so the last number is dropped. The
    // result thus has a multiple of four points, which QlxPdfNav_Link_GetActiveArea relies on.
    const std::vector<double>& numbers = link.GetHeldQuadPoints();
    std::vector<ZAZ::CPoint> corners;
    for (std::size_t i = 0; i + 8 <= numbers.size(); i += 8)
        for (std::size_t corner = 0; corner < 8; corner += 2)
            corners.emplace_back(numbers[i + corner], numbers[i + corner + 1]);
    const PDF::CRect rect = link.GetRect();
    const bool zeros = rect.left == 0 && rect.bottom == 0 && rect.right == 0 && rect.top == 0;
    // The rectangle is used only when no complete group was found. Its corners go round from the
    // lower left by way of the lower right, while stored groups keep the order they are held in.
    if (corners.empty() && !zeros)
        corners = {{rect.left, rect.bottom},
                   {rect.right, rect.bottom},
                   {rect.right, rect.top},
                   {rect.left, rect.top}};
    return corners;
}

}  // namespace

QLX_EXPORT TQlxPdfNav_LinkType QlxPdfNav_Link_GetType(TQlxPdfNav_Link* link) {
    return Barrier([&]() -> TQlxPdfNav_LinkType {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(link)) return Refused<TQlxPdfNav_LinkType>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return link->GetLinkType();
    });
}

QLX_EXPORT TQlxGeomReal_QuadrilateralList* QlxPdfNav_Link_GetActiveArea(TQlxPdfNav_Link* link) {
    return Barrier([&]() -> TQlxGeomReal_QuadrilateralList* {
        using R = TQlxGeomReal_QuadrilateralList*;
        return ReadLink<R>(link, [](const CLinkAnnotation& l, ZAZ::CLastErrorSetter& lastError) -> R {
            std::vector<ZAZ::CPoint> corners = AreaCorners(l);
            // The conversion comes before the list is allocated, so a refusal has nothing to
            // release. A link without any area is no failure: it gives an empty list, not null.
            if (!ToLogical(l, corners.data(), static_cast<int>(corners.size())))
                return Refused<R>(lastError, QLX_ERROR_CORRUPT);
            auto* list = new TQlxGeomReal_QuadrilateralList();
            // Reading up to i + 3 stays in range because AreaCorners returns whole groups of four.
            for (std::size_t i = 0; i < corners.size(); i += 4)
                list->m_quadrilaterals.emplace_back(corners[i], corners[i + 1], corners[i + 2],
                                                    corners[i + 3]);
            return HandedOut(list);
        });
    });
}

QLX_EXPORT bool QlxPdfNav_Link_GetBoundingBox(TQlxPdfNav_Link* link, TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        return ReadLink<bool>(link, [box](const CLinkAnnotation& l, ZAZ::CLastErrorSetter& lastError) {
            if (box == nullptr) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
            const PDF::CRect rect = l.GetRect();
            // Two opposite corners are enough, but a page transform that rotates or mirrors can
            // swap which is lower or higher, so the minimum and maximum are taken again
            // afterwards. If (10, 20) and (30, 50) become (20, 90) and (50, 70), the box is 20,
            // 70, 50, 90. The caller's box is written only on success.
            ZAZ::CPoint corners[2] = {{rect.left, rect.bottom}, {rect.right, rect.top}};
            if (!ToLogical(l, corners, 2)) return Refused<bool>(lastError, QLX_ERROR_CORRUPT);
            *box = {std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                    std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
            return true;
        });
    });
}

QLX_EXPORT bool QlxPdfNav_Link_GetHidden(TQlxPdfNav_Link* link) {
    return Barrier([&]() -> bool {
        return ReadLink<bool>(link, [](const CLinkAnnotation& l, ZAZ::CLastErrorSetter&) {
            return (l.GetFlags() & PDF::CAnnotation::eFlagHidden) != 0;
        });
    });
}

QLX_EXPORT bool QlxPdfNav_Link_GetNoPrint(TQlxPdfNav_Link* link) {
    return Barrier([&]() -> bool {
        return ReadLink<bool>(link, [](const CLinkAnnotation& l, ZAZ::CLastErrorSetter&) {
            // The flag says that the link prints, so the answer is its inverse: flags of 0 give
            // true. As false also stands for an unusable link, a caller has to consult the last
            // error to tell the two apart.
            return (l.GetFlags() & PDF::CAnnotation::eFlagPrint) == 0;
        });
    });
}

namespace {

// The refusal of a stroke a link border cannot show, or code 0: only a
// solid or dashed line of finite width in one colour, which the border
// entries of a link can hold; of the colour spaces only RGB, as a link's
// colour is read as RGB.
TQlx_ErrorCode BorderRefusal(const DOC::CStrokeParams& stroke) {
    const DOC::CStrokeShape& shape = stroke.m_shape;
    const DOC::CPaint& paint = stroke.m_paint;
    // These are exact comparisons with the one value each setting may have, so a miter limit of
    // 10.5 is refused, not rounded. A NaN in any of them is refused too, as it is unequal to
    // everything.
    if (shape.m_dDashPhase != 0 || shape.m_dMiterLimit != 10 || shape.m_nLineCap != 0 ||
        shape.m_nLineJoin != 0 || paint.m_transparency.m_dAlpha != 1 ||
        paint.m_transparency.m_eBlendMode != DOC::eBlendNormal || !std::isfinite(shape.m_dLineWidth))
        return QLX_ERROR_ILLEGAL_ARGUMENT;
    for (const double dash : shape.m_dashArray)
        if (!std::isfinite(dash)) return QLX_ERROR_ILLEGAL_ARGUMENT;
    // Every colour space of a stroke is one of the document layer's.
    const auto* space = dynamic_cast<const DOC::CColorSpace*>(paint.m_pColorSpace.Get());
    // Also covers a paint without a colour space, since casting a null pointer gives null.
    if (space == nullptr) return QLX_ERROR_ILLEGAL_ARGUMENT;
    // Two kinds of refusal are kept apart: gray and CMYK spaces report an unsupported feature, the
    // remaining ones an illegal argument. A new colour space type needs a case here, or it reaches
    // the success after the switch.
    switch (space->GetType()) {
        case DOC::IColorSpace::eDeviceRGB:
        case DOC::IColorSpace::eCalRGB:
            return QLX_ERROR_SUCCESS;
        case DOC::IColorSpace::eDeviceGray:
        case DOC::IColorSpace::eDeviceCMYK:
        case DOC::IColorSpace::eCalGray:
            return QLX_ERROR_UNSUPPORTED_FEATURE;
        case DOC::IColorSpace::eLab:
        case DOC::IColorSpace::eICCBased:
        case DOC::IColorSpace::eIndexed:
        case DOC::IColorSpace::eYCbCr:
        case DOC::IColorSpace::ePattern:
        case DOC::IColorSpace::eSeparation:
        case DOC::IColorSpace::eDeviceN:
            return QLX_ERROR_ILLEGAL_ARGUMENT;
    }
    return QLX_ERROR_SUCCESS;
}

}  // namespace

QLX_EXPORT bool QlxPdfNav_Link_SetBorderStyle(TQlxPdfNav_Link* link, TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(link)) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (link->m_pDocument->GetInputDocument() != nullptr)
            return Refused<bool>(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        CLinkAnnotation& l = *link->m_pLink;
        // No stroke means no visible border, expressed by an empty colour. Width and dash pattern
        // are left as they are.
        if (stroke == nullptr) {
            l.SetColor(PDF::CColor());
            return true;
        }
        if (!IsUsableHandle(stroke)) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (stroke->m_pDocument != link->m_pDocument)
            return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kBorderOfOtherDocument.units);
        const DOC::CStrokeParams& params = stroke->m_params;
        // Tested before anything is set, so a refused stroke leaves the link's colour, width and
        // dashes unchanged.
        if (const TQlx_ErrorCode refusal = BorderRefusal(params); refusal != QLX_ERROR_SUCCESS)
            return Refused<bool>(lastError, refusal);
        l.SetColor(PDF::CColor(params.m_paint.m_color));
        PDF::CBaseAnnotBorder* border = l.GetBorder();
        if (border == nullptr) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        border->SetWidth(params.m_shape.m_dLineWidth);
        // An empty dash array is passed on with a count of 0, the form a solid line has here.
        border->SetDashPattern(params.m_shape.m_dashArray.data(), params.m_shape.m_dashArray.size());
        return true;
    });
}

// ---- Internal links --------------------------------------------------------------------

QLX_EXPORT TQlxPdfNav_Destination* QlxPdfNav_InternalLink_GetDestination(TQlxPdfNav_InternalLink* link) {
    return Barrier([&]() -> TQlxPdfNav_Destination* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(link))
            return Refused<TQlxPdfNav_Destination*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // The handle is made for the link's own document, the one CreateInternalLink compares with
        // when a destination is used for a new link.
        return HandedOut(
            TQlxPdfNav_Destination::Create(link->m_pDocument, link->m_pLink->GetDestination().GetObject()));
    });
}

// ---- Web links -------------------------------------------------------------------------

QLX_EXPORT size_t QlxPdfNav_WebLink_GetUriW(TQlxPdfNav_WebLink* link, unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        return ReadLink<size_t>(link, [&](const CLinkAnnotation& l, ZAZ::CLastErrorSetter&) -> size_t {
            // A link without an action gives 0 with no failure stored here, and an unusable link
            // gives 0 with a code, so the length alone does not tell them apart. The narrow
            // version below differs only in how the text is written out.
            if (l.GetAction().IsEmpty()) return 0;
            const PDF::CTextString uri = l.GetAction().GetURI();
            return WriteTextW(uri, buffer, size);
        });
    });
}

QLX_EXPORT size_t QlxPdfNav_WebLink_GetUriA(TQlxPdfNav_WebLink* link, char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        return ReadLink<size_t>(link, [&](const CLinkAnnotation& l, ZAZ::CLastErrorSetter&) -> size_t {
            if (l.GetAction().IsEmpty()) return 0;
            const PDF::CTextString uri = l.GetAction().GetURI();
            return WriteTextA(uri, buffer, size);
        });
    });
}

namespace {

// A link whose document is being created, else null with the failure
// stored: code 2 for an unusable handle, 1 for a document opened for
// reading.
template <class H>
H* WritableLink(H* link, ZAZ::CLastErrorSetter& lastError) {
    if (!IsUsableHandle(link)) return Refused<H*>(lastError, QLX_ERROR_ILLEGAL_STATE);
    if (link->m_pDocument->GetOutputDocument() == nullptr)
        return Refused<H*>(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
    return link;
}

}  // namespace

QLX_EXPORT bool QlxPdfNav_WebLink_SetUriW(TQlxPdfNav_WebLink* link, const unsigned short* uri) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (WritableLink(link, lastError) == nullptr) return false;
        if (uri == nullptr || uri[0] == 0) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // Puts a new action in place of the old one instead of editing it. The type stays "URI",
        // so the handle remains one of a web link.
        link->m_pLink->SetAction(PDF::CActionURI::CreateNew(uri));
        return true;
    });
}

QLX_EXPORT bool QlxPdfNav_WebLink_SetUriA(TQlxPdfNav_WebLink* link, const char* uri) {
    return Barrier([&]() -> bool {
        {
            // The link is tested before the text is converted. The inner block ends this setter
            // before the wide version makes its own; without it, this one would be destroyed last,
            // after the wide version had stored its result.
            ZAZ::CLastErrorSetter lastError;
            if (WritableLink(link, lastError) == nullptr) return false;
        }
        return QlxPdfNav_WebLink_SetUriW(link, CWideArgument(uri));
    });
}

// ---- Links to embedded PDF files -------------------------------------------------------

QLX_EXPORT bool QlxPdfNav_EmbeddedPdfLink_GetNewWindow(TQlxPdfNav_EmbeddedPdfLink* link, bool* newWindow) {
    return Barrier([&]() -> bool {
        return ReadLink<bool>(link, [newWindow](const CLinkAnnotation& l, ZAZ::CLastErrorSetter& lastError) {
            if (newWindow == nullptr) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
            // The value goes out through the reference, and the result is the action's own answer,
            // so false can come from the action as well as from a refusal.
            return PDF::CActionGoToE(l.GetAction().GetObject()).GetNewWindow(*newWindow);
        });
    });
}

// The action is shared with the link's stored dictionary: once the link is
// on a page, its page may have been written, so it is no longer changed.
QLX_EXPORT bool QlxPdfNav_EmbeddedPdfLink_SetNewWindow(TQlxPdfNav_EmbeddedPdfLink* link,
                                                       const bool* newWindow) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (WritableLink(link, lastError) == nullptr) return false;
        if (link->m_pLink->GetPage() != nullptr) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // Wraps the link's existing action object and edits it in place, so no SetAction follows.
        // The pointer gives three states: null removes the setting, while true and false both
        // store one.
        PDF::CActionGoToE action(link->m_pLink->GetAction().GetObject());
        if (newWindow == nullptr)
            action.ClearNewWindow();
        else
            action.SetNewWindow(*newWindow);
        return true;
    });
}
