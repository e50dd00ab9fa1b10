// Annotations of the C interface: the handle of each kind, the annotation
// list of a page, copies between documents, and what every annotation shares
// (type, name, flags, rectangle, paint and pop-up).
#include "calvorin_gantrel_annotations.h"

#include "calvorin_gantrel_copy.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_paints.h"
#include "calvorin_gantrel_text.h"
#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/gtl/gtlpaint.h"

namespace {

constexpr CWideLiteral kOfOtherDocument("The annotation object belongs to a different document.");
constexpr CWideLiteral kAlreadyAdded("The annotation has already been added to a list.");

using PDF::CAnnotation;

template <class H>
H* Handed(H* handle) {
    if (handle != nullptr) handle->OnAddRef();
    return handle;
}

// A group over the stamp's normal appearance, read as a form of the
// handle's document; closed, since what it shows is drawn already. Null
// without appearance.
ZAZ::CObjectPtr<PDF::GTL::CGroup> AppearanceGroup(TQlxPdf_Document& document, const CAnnotation& stamp) {
    const PDF::CObjectPtr appearance = stamp.GetAppearance(PDF::eAnnotAPNormal, stamp.GetAppearanceState());
    if (appearance == nullptr || !appearance->IsStream()) return nullptr;
    const ZAZ::CObjectPtr<PDFDOC::CForm> form(new PDFDOC::CForm(appearance.Get(), document.GetDocument()));
    return ZAZ::CObjectPtr<PDF::GTL::CGroup>(
        new PDF::GTL::CGroup(form, PDF::GTL::eContentClosed, -1, -1, true));
}

TQlxPdfAnnots_Annotation* CreateStamp(TQlxPdf_Document* document, CAnnotation* annotation) {
    auto* stamp = dynamic_cast<PDF::CStampAnnotation*>(annotation);
    if (stamp == nullptr) return new TQlxPdfAnnots_Annotation(document, annotation);
    if (stamp->GetPredefinedStampName() != PDF::CStampAnnotation::eCustom)
        return new TQlxPdfAnnots_TextStamp(document, annotation);
    return new TQlxPdfAnnots_CustomStamp(document, annotation, AppearanceGroup(*document, *annotation));
}

template <class H>
TQlxPdfAnnots_Annotation* Make(TQlxPdf_Document* document, CAnnotation* annotation) {
    return new H(document, annotation);
}

}  // namespace

// ---- Handles ---------------------------------------------------------------------------

TQlxPdfAnnots_Annotation::TQlxPdfAnnots_Annotation(TQlxPdf_Document* document, CAnnotation* annotation)
    : TComparedModelChild(document), m_pAnnotation(annotation), m_pPage(annotation->GetPage()) {}

TQlxPdfAnnots_Annotation* TQlxPdfAnnots_Annotation::Create(TQlxPdf_Document* document,
                                                           const ZAZ::CObjectPtr<CAnnotation>& annotation) {
    if (annotation == nullptr) return nullptr;
    CAnnotation* a = annotation.Get();
    switch (a->GetType()) {
        case CAnnotation::eText:
            return Make<TQlxPdfAnnots_StickyNote>(document, a);
        case CAnnotation::eFreeText:
            return Make<TQlxPdfAnnots_FreeText>(document, a);
        case CAnnotation::eLine:
            return Make<TQlxPdfAnnots_LineAnnotation>(document, a);
        case CAnnotation::eSquare:
            return Make<TQlxPdfAnnots_RectangleAnnotation>(document, a);
        case CAnnotation::eCircle:
            return Make<TQlxPdfAnnots_EllipseAnnotation>(document, a);
        case CAnnotation::ePolygon:
            return Make<TQlxPdfAnnots_PolygonAnnotation>(document, a);
        case CAnnotation::ePolyLine:
            return Make<TQlxPdfAnnots_PolyLineAnnotation>(document, a);
        case CAnnotation::eHighlight:
            return Make<TQlxPdfAnnots_Highlight>(document, a);
        case CAnnotation::eUnderline:
            return Make<TQlxPdfAnnots_Underline>(document, a);
        case CAnnotation::eSquiggly:
            return Make<TQlxPdfAnnots_Squiggly>(document, a);
        case CAnnotation::eStrikeOut:
            return Make<TQlxPdfAnnots_StrikeThrough>(document, a);
        case CAnnotation::eStamp:
            return CreateStamp(document, a);
        case CAnnotation::eCaret:
            return Make<TQlxPdfAnnots_TextInsert>(document, a);
        case CAnnotation::eInk:
            return Make<TQlxPdfAnnots_InkAnnotation>(document, a);
        case CAnnotation::eFileAttachment:
            return Make<TQlxPdfAnnots_FileAttachment>(document, a);
        case CAnnotation::eSound:
            return Make<TQlxPdfAnnots_MarkupAnnotation>(document, a);
        // Links, pop-ups and widgets have handles of their own.
        case CAnnotation::eLink:
        case CAnnotation::ePopup:
        case CAnnotation::eWidget:
            return nullptr;
        default:
            return Make<TQlxPdfAnnots_Annotation>(document, a);
    }
}

bool TQlxPdfAnnots_CustomStamp::OnIsValid() const {
    if (!TQlxPdfAnnots_Stamp::OnIsValid()) return false;
    return m_pGroup != nullptr ||
           m_pAnnotation->GetAppearance(PDF::eAnnotAPNormal, m_pAnnotation->GetAppearanceState()) == nullptr;
}

// ---- Annotation lists --------------------------------------------------------------------

// The page's own listing leaves out pop-ups with a parent and replies; links
// and widgets have lists of their own.
const std::vector<ZAZ::CObjectPtr<CAnnotation>>& TQlxPdfAnnots_AnnotationList::GetListed() {
    const int held = m_pPage->GetCorePage().GetAnnotCount();
    if (held == m_nListedFrom) return m_listed;
    m_listed.clear();
    const int count = m_pPage->GetAnnotationCount();
    for (int index = 0; index < count; ++index) {
        ZAZ::CObjectPtr<CAnnotation> annotation = m_pPage->GetAnnotation(index);
        if (annotation != nullptr && !annotation->IsLink() && !annotation->IsWidget())
            m_listed.push_back(std::move(annotation));
    }
    m_nListedFrom = held;
    return m_listed;
}

QLX_EXPORT TQlxPdfAnnots_AnnotationList* QlxPdf_Page_GetAnnotations(TQlxPdf_Page* page) {
    return Barrier([&]() -> TQlxPdfAnnots_AnnotationList* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(page)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return nullptr;
        }
        return Handed(new TQlxPdfAnnots_AnnotationList(page->m_pDocument, page->m_pPage));
    });
}

namespace {

// The annotations of a document made with an annotation file go there.
bool SeparatesAnnotations(const TQlxPdf_Document& document) {
    const PDF::GTL::COutputDocument* output = document.GetOutputDocument();
    return output != nullptr && output->SeparatesAnnotations();
}

// What a usable list of a document without annotation file lists; null
// with the failure stored otherwise.
const std::vector<ZAZ::CObjectPtr<CAnnotation>>* Listed(TQlxPdfAnnots_AnnotationList* list,
                                                        ZAZ::CLastErrorSetter& lastError) {
    if (!IsUsableHandle(list)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return nullptr;
    }
    if (SeparatesAnnotations(*list->m_pDocument)) {
        lastError = Failure(QLX_ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return &list->GetListed();
}

// The group a custom stamp is added with: none when it is the stamp's
// appearance already (a stamp read or copied), which was drawn for the page
// as it is stored and would be turned a second time by the page's rotation.
PDF::GTL::CGroup* AppearanceToPlace(const TQlxPdfAnnots_CustomStamp& stamp) {
    if (stamp.m_pGroup == nullptr) return nullptr;
    const CAnnotation& annotation = *stamp.m_pAnnotation;
    const PDF::CObjectPtr normal =
        annotation.GetAppearance(PDF::eAnnotAPNormal, annotation.GetAppearanceState());
    return normal != nullptr && normal.Get() == stamp.m_pGroup->GetGroupObject().Get() ? nullptr
                                                                                       : stamp.m_pGroup.Get();
}

}  // namespace

QLX_EXPORT int QlxPdfAnnots_AnnotationList_GetCount(TQlxPdfAnnots_AnnotationList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        const auto* listed = Listed(list, lastError);
        return listed != nullptr ? static_cast<int>(listed->size()) : -1;
    });
}

QLX_EXPORT TQlxPdfAnnots_Annotation* QlxPdfAnnots_AnnotationList_Get(TQlxPdfAnnots_AnnotationList* list,
                                                                     int index) {
    return Barrier([&]() -> TQlxPdfAnnots_Annotation* {
        ZAZ::CLastErrorSetter lastError;
        const auto* listed = Listed(list, lastError);
        if (listed == nullptr) return nullptr;
        if (index < 0 || static_cast<std::size_t>(index) >= listed->size()) {
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
            return nullptr;
        }
        return Handed(
            TQlxPdfAnnots_Annotation::Create(list->m_pDocument, (*listed)[static_cast<std::size_t>(index)]));
    });
}

QLX_EXPORT bool QlxPdfAnnots_AnnotationList_Add(TQlxPdfAnnots_AnnotationList* list,
                                                TQlxPdfAnnots_Annotation* annotation) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        if (list->m_pDocument->GetOutputDocument() == nullptr) {
            lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
            return false;
        }
        if (!IsUsableHandle(annotation)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        if (annotation->m_pDocument != list->m_pDocument) {
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kOfOtherDocument.units);
            return false;
        }
        if (annotation->m_pAnnotation->GetPage() != nullptr) {
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kAlreadyAdded.units);
            return false;
        }
        PDF::GTL::CGroup* group = nullptr;
        if (annotation->GetAnnotationType() == QLX_ANNOTATION_CUSTOM_STAMP)
            group = AppearanceToPlace(*static_cast<TQlxPdfAnnots_CustomStamp*>(annotation));
        if (!list->m_pPage->AddAnnotation(annotation->m_pAnnotation.Get(), group)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        // The handle was made on no page; its geometry is now in the page's
        // raw space and reads back through the page's rotation and box.
        annotation->m_pPage = annotation->m_pAnnotation->GetPage();
        return true;
    });
}

QLX_EXPORT TQlxPdfAnnots_Annotation* QlxPdfAnnots_Annotation_Copy(TQlxPdf_Document* document,
                                                                  TQlxPdfAnnots_Annotation* annotation) {
    return Barrier([&]() -> TQlxPdfAnnots_Annotation* {
        ZAZ::CLastErrorSetter lastError;
        PDF::GTL::COutputDocument* output = AnnotationCopyTarget(lastError, document, annotation);
        if (output == nullptr) return nullptr;
        PDF::GTL::CInputDocument* input = annotation->m_pDocument->GetInputDocument();
        const ZAZ::CObjectPtr<CAnnotation> copy = output->CopyAnnotation(input, annotation->m_pAnnotation);
        if (copy == nullptr) {
            lastError = Failure(QLX_ERROR_IO);
            return nullptr;
        }
        return Handed(TQlxPdfAnnots_Annotation::Create(document, copy));
    });
}

// ---- Common properties -------------------------------------------------------------------

namespace {

// The value read from a usable annotation, else R() with code 2.
template <class R, class H, class Read>
R ReadAnnotation(H* annotation, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(annotation)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return R();
    }
    return read(*annotation->m_pAnnotation);
}

bool HasFlag(TQlxPdfAnnots_Annotation* annotation, int flag) {
    return ReadAnnotation<bool>(annotation,
                                [flag](const CAnnotation& a) { return (a.GetFlags() & flag) != 0; });
}

// The name as UTF-16 text; null when it is absent or empty.
PDF::CTextString NameOf(const CAnnotation& annotation) {
    PDF::CTextString name;
    name = annotation.GetName();
    return name;
}

}  // namespace

bool ToLogicalTransform(const PDF::CPage_new& page, PDF::CTransformMatrix& toLogical) {
    PDF::CObject* object = page.GetObject();
    if (object == nullptr) return false;
    toLogical = PDF::GTL::CPage::LtoRTransform(PDF::CPage(PDF::CObjectPtr(object)));
    return toLogical.Invert();
}

bool ToLogical(const PDF::CPage_new& page, PDF::CRect& rect) {
    PDF::CTransformMatrix toLogical;
    if (!ToLogicalTransform(page, toLogical)) return false;
    ZAZ::CPoint corners[2] = {{rect.left, rect.bottom}, {rect.right, rect.top}};
    toLogical.ZAZ::CTransformMatrix::Transform(corners, 2);
    rect = PDF::CRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    rect.Normalize();
    return true;
}

QLX_EXPORT TQlxPdfAnnots_AnnotationType
QlxPdfAnnots_Annotation_GetType(TQlxPdfAnnots_Annotation* annotation) {
    return Barrier([&]() -> TQlxPdfAnnots_AnnotationType {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(annotation)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return QLX_ANNOTATION_ANNOTATION;
        }
        return annotation->GetAnnotationType();
    });
}

QLX_EXPORT size_t QlxPdfAnnots_Annotation_GetIdW(TQlxPdfAnnots_Annotation* annotation, unsigned short* buffer,
                                                 size_t size) {
    return Barrier([&]() -> size_t {
        return ReadAnnotation<size_t>(annotation, [&](const CAnnotation& a) {
            const PDF::CTextString name = NameOf(a);
            return WriteTextW(name, buffer, size);
        });
    });
}

QLX_EXPORT size_t QlxPdfAnnots_Annotation_GetIdA(TQlxPdfAnnots_Annotation* annotation, char* buffer,
                                                 size_t size) {
    return Barrier([&]() -> size_t {
        return ReadAnnotation<size_t>(annotation, [&](const CAnnotation& a) {
            const PDF::CTextString name = NameOf(a);
            return WriteTextA(name, buffer, size);
        });
    });
}

QLX_EXPORT bool QlxPdfAnnots_Annotation_GetHidden(TQlxPdfAnnots_Annotation* annotation) {
    return Barrier([&]() -> bool { return HasFlag(annotation, CAnnotation::eFlagHidden); });
}

QLX_EXPORT bool QlxPdfAnnots_Annotation_GetNoPrint(TQlxPdfAnnots_Annotation* annotation) {
    return Barrier([&]() -> bool {
        return ReadAnnotation<bool>(
            annotation, [](const CAnnotation& a) { return (a.GetFlags() & CAnnotation::eFlagPrint) == 0; });
    });
}

QLX_EXPORT bool QlxPdfAnnots_Annotation_GetNoZoom(TQlxPdfAnnots_Annotation* annotation) {
    return Barrier([&]() -> bool { return HasFlag(annotation, CAnnotation::eFlagNoZoom); });
}

QLX_EXPORT bool QlxPdfAnnots_Annotation_GetNoRotate(TQlxPdfAnnots_Annotation* annotation) {
    return Barrier([&]() -> bool { return HasFlag(annotation, CAnnotation::eFlagNoRotate); });
}

// The page the handle was made on decides: an annotation on no page keeps
// the coordinates it was made with.
QLX_EXPORT bool QlxPdfAnnots_Annotation_GetBoundingBox(TQlxPdfAnnots_Annotation* annotation,
                                                       TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(annotation)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        if (box == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        PDF::CRect rect = annotation->m_pAnnotation->GetRect();
        if (annotation->m_pPage != nullptr && !ToLogical(*annotation->m_pPage, rect)) {
            lastError = Failure(QLX_ERROR_CORRUPT);
            return false;
        }
        *box = {rect.left, rect.bottom, rect.right, rect.top};
        return true;
    });
}

// ---- Paint and pop-up --------------------------------------------------------------------

TQlxPdfContent_Paint* NewDevicePaint(TQlxPdf_Document& document, const PDF::CColor& color, double opacity) {
    DOC::CColor device;
    device.m_count = color.m_count;
    std::copy(color.m_components, color.m_components + color.m_count, device.m_components);
    PDF::GTL::CPaint paint;
    if (!paint.SetDeviceColor(document.GetDocument(), device, opacity)) return nullptr;
    return Handed(new TQlxPdfContent_Paint(&document, paint));
}

namespace {

// Both test the handle as the type of the export that calls them.
template <class H>
TQlxPdfContent_Paint* GetAnnotationPaint(H* annotation) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(annotation)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return nullptr;
    }
    CAnnotation& a = *annotation->m_pAnnotation;
    const double opacity = a.IsMarkup() ? static_cast<PDF::CMarkupAnnotation&>(a).GetOpacity() : 1.0;
    TQlxPdfContent_Paint* paint = NewDevicePaint(*annotation->m_pDocument, a.GetColor(), opacity);
    if (paint == nullptr) lastError = Failure(QLX_ERROR_CORRUPT);
    return paint;
}

template <class H>
TQlxPdfAnnots_Popup* GetAnnotationPopup(H* annotation) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(annotation)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return nullptr;
    }
    auto* markup = dynamic_cast<PDF::CMarkupAnnotation*>(annotation->m_pAnnotation.Get());
    PDF::CPopupAnnotation* popup = markup != nullptr ? markup->GetPopupAnnot() : nullptr;
    if (popup == nullptr) return nullptr;
    return Handed(new TQlxPdfAnnots_Popup(annotation->m_pDocument, popup));
}

}  // namespace

#define CVRN_ANNOTATION_PAINT(Kind, Stem)                                                             \
    QLX_EXPORT TQlxPdfContent_Paint* QlxPdfAnnots_##Kind##_##Stem(TQlxPdfAnnots_##Kind* annotation) { \
        return Barrier([&] { return GetAnnotationPaint(annotation); });                               \
    }
CVRN_ANNOTATION_PAINT(StickyNote, GetPaint)
CVRN_ANNOTATION_PAINT(FileAttachment, GetPaint)
CVRN_ANNOTATION_PAINT(Stamp, GetPopupPaint)
CVRN_ANNOTATION_PAINT(FreeText, GetPaint)
CVRN_ANNOTATION_PAINT(DrawingAnnotation, GetPaint)
CVRN_ANNOTATION_PAINT(TextMarkup, GetPaint)
CVRN_ANNOTATION_PAINT(TextInsert, GetPaint)
#undef CVRN_ANNOTATION_PAINT

#define CVRN_ANNOTATION_POPUP(Kind)                                                                    \
    QLX_EXPORT TQlxPdfAnnots_Popup* QlxPdfAnnots_##Kind##_GetPopup(TQlxPdfAnnots_##Kind* annotation) { \
        return Barrier([&] { return GetAnnotationPopup(annotation); });                                \
    }
CVRN_ANNOTATION_POPUP(StickyNote)
CVRN_ANNOTATION_POPUP(FileAttachment)
CVRN_ANNOTATION_POPUP(Stamp)
CVRN_ANNOTATION_POPUP(DrawingAnnotation)
CVRN_ANNOTATION_POPUP(TextMarkup)
CVRN_ANNOTATION_POPUP(TextInsert)
#undef CVRN_ANNOTATION_POPUP
