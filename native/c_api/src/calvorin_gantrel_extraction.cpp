// Content extraction: the extractor over a page's or group's content, its
// iterator, the content elements of every kind with their copies into a
// document being created, and their optional-content membership.
#include "calvorin_gantrel_extraction.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "calvorin_gantrel_content.h"
#include "calvorin_gantrel_copy.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_factories.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_fonts.h"
#include "calvorin_gantrel_groups.h"
#include "calvorin_gantrel_images.h"
#include "calvorin_gantrel_optionalcontent.h"
#include "calvorin_gantrel_paints.h"
#include "calvorin_gantrel_paths.h"
#include "calvorin_gantrel_strokes.h"
#include "calvorin_gantrel_text.h"
#include "zidive/content/pdfelementstate.h"
#include "zidive/file/pdfcompliance.h"
#include "zidive/pdfdoc/pdfdocform.h"
#include "zidive/pdfdoc/pdfdocimage.h"

namespace {

// Takes the reference that the caller of an export will own. The handle is used without a null
// test, so pass a newly made object and not a result that may be null.
template <class H>
H* Handed(H* handle) {
    handle->OnAddRef();
    return handle;
}

// The form a group element paints; null when it paints none of the PDF
// adapter.
PDFDOC::CForm* FormOf(const PDF::Edit::CElement& element) {
    const DOC::CPaintGroupParams* params = element.GetOperator().GetPaintGroup();
    // A dynamic_cast of a null pointer gives null, so a paint operator with an empty m_pGroup is
    // covered by the same expression.
    return params != nullptr ? dynamic_cast<PDFDOC::CForm*>(params->m_pGroup.Get()) : nullptr;
}

// The content stream of a page's or group's content; null without one.
DOC::IContentStream* ContentStreamOf(PDF::GTL::CContent& content) {
    // The two casts decide by the object's real class. For content of neither class,
    // QlxPdfContent_ContentExtractor_New gets null here and refuses with
    // QLX_ERROR_ILLEGAL_ARGUMENT.
    if (auto* page = dynamic_cast<PDF::GTL::CPage*>(&content)) return page->GetDocumentPage();
    if (auto* group = dynamic_cast<PDF::GTL::CGroup*>(&content)) return group->GetForm().Get();
    return nullptr;
}

// The image or image mask an element paints.
DOC::IImageBase* PaintedImage(const TQlxPdfContent_ContentElement& element) {
    // The operator's parameters decide, not the class of the handle, which lets image and image
    // mask elements share NewImageHandle. Null means that the operator paints neither.
    const DOC::COperator& op = element.m_pElement->GetOperator();
    if (const DOC::CPaintImageParams* params = op.GetPaintImage()) return params->m_pImage.Get();
    if (const DOC::CPaintImageMaskParams* params = op.GetPaintImageMask()) return params->m_pMask.Get();
    return nullptr;
}

// A new handle of type H over the image an element paints: its object of the
// element's document (empty when it is none of the PDF adapter) and the
// painted image itself.
template <class H>
H* NewImageHandle(const TQlxPdfContent_ContentElement& element) {
    DOC::IImageBase* painted = PaintedImage(element);
    const auto* adapted = dynamic_cast<const PDFDOC::CImageBase*>(painted);
    // The handle comes back without a reference taken for the caller, so the exports pass it
    // through Handed.
    auto* handle =
        new H(element.m_pDocument, PDF::CImage(adapted != nullptr ? adapted->GetObject() : PDF::CObjectPtr(),
                                               element.m_pDocument->GetDocument()));
    // Set even when the object above is empty, so an image that does not come from the PDF adapter
    // can still be reached through the handle.
    handle->m_pExtracted = painted;
    return handle;
}

// A core error raised while reading or copying: code 10 with its text.
CAPIError* CoreFailure(const ZAZ::CContextError* error) {
    // The const is cast away because CAPIError formats the message through a member function that
    // is not const. MapErrorCode is not consulted: the core's own code is not carried over, just
    // its text.
    return new CAPIError(QLX_ERROR_GENERIC, const_cast<ZAZ::CContextError*>(error));
}

// An element handle of kind K usable by the kind-specific functions; code 2
// for another kind or an unusable handle.
template <class K>
bool IsUsableKind(ZAZ::CLastErrorSetter& lastError, K* element) {
    // The right side runs only for an unusable handle; it records the code and gives false, so
    // callers return at once without setting an error themselves.
    return IsUsableHandle(element) || Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
}

// The handle as an element of whatever kind, tested before it is converted
// (a value below 4096, or a handle of another kind in the place of the one
// named, is no object of the type it is passed as); null when unusable.
template <class K>
TQlxPdfContent_ContentElement* UsableElement(K* handle) {
    if (!ZAZ::IsValidPointer(static_cast<const void*>(handle))) return nullptr;
    // Going through void* drops the static type K. From a K* the conversion to its base class
    // would be settled at compile time, with no look at the real object; from the API object
    // dynamic_cast tests what the handle really is.
    auto* element = dynamic_cast<TQlxPdfContent_ContentElement*>(AsApiObject(static_cast<void*>(handle)));
    return element != nullptr && element->OnIsValid() ? element : nullptr;
}

void CopyRectangle(const ZAZ::CRect& from, TQlxGeomReal_Rectangle& to) {
    // The braces fill the structure by position, in the order left, bottom, right, top. Reordering
    // its members would swap coordinates without a compile error where the types agree.
    to = {from.left, from.bottom, from.right, from.top};
}

// A copy of the path element's stroke or fill parameters (member) as a new
// handle H; null (code 0) for a path not painted that way, whose paint has no
// colour space.
template <class H, class P>
H* PaintingParams(TQlxPdfContent_PathElement* element, P DOC::CPathParams::*member) {
    // The only CLastErrorSetter of the stroke and fill getters, which call straight into this
    // template.
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableKind(lastError, element)) return nullptr;
    // The member pointer selects m_stroke or m_fill. GetPaintPath is dereferenced untested, which
    // relies on path element handles being made over elements whose operator paints a path.
    const P& params = element->GetPathElement().GetOperator().GetPaintPath()->*member;
    // Leaves before anything is assigned to lastError, so a caller can tell "not painted this way"
    // from a refused handle, although both answer null.
    if (params.m_paint.m_pColorSpace == nullptr) return nullptr;
    auto* handle = new H(element->m_pDocument, params.m_paint);
    handle->m_params = params;
    return Handed(handle);
}

// Both conditions are needed, because the level counts here just for PDF/A. PDF/A-2a gives true,
// while PDF/A-2b gives false.
bool IsLevelA(const PDF::CCompliance& compliance) {
    return compliance.IsPDFA() && compliance.GetLevel() == PDF::CCompliance::eLevelA;
}

// The expression's text; its length with the terminator for a null buffer
// (or, with sizeAsks, a size of 0), 0 (code 0) for too small a buffer.
template <class Unit>
size_t CopyExpression(const std::string& expression, Unit* buffer, size_t size, bool sizeAsks) {
    // For an expression of 5 characters length is 6. A size of 6 gets the text and a terminator at
    // index 5 and answers 6; a size of 5 leaves the buffer untouched and answers 0. With a
    // non-null buffer and size 0 the answer is 6 if sizeAsks is set, otherwise 0.
    const size_t length = expression.size() + 1;
    if (buffer == nullptr || (sizeAsks && size == 0)) return length;
    if (size < length) return 0;
    // Each char is converted to one Unit on its own, without decoding, which is right just as long
    // as the expression stays plain ASCII.
    std::copy(expression.begin(), expression.end(), buffer);
    buffer[expression.size()] = 0;
    return length;
}

}  // namespace

std::uint32_t TQlxPdfContent_OptionalContentMembership::GetHashCode() const {
    // The smart pointer is first turned into a raw one, so the bytes hashed are the element's
    // address and not its content. Memberships of the same core element hash alike; the value
    // means nothing in another run of the program.
    const PDF::Edit::CElement* element = m_pElement;
    return Crc32(0, &element, sizeof element);
}

// Wraps a core element in the handle class of its kind, for elements read by the iterator as well
// as for copies. The kind-specific functions later cast by that class, so a wrong pairing here
// would break them. The result is held by a smart pointer; callers must take a reference of their
// own before it goes.
ZAZ::CObjectPtr<TQlxPdfContent_ContentElement> CreateContentElement(
    TQlxPdf_Document* document, const ZAZ::CObjectPtr<PDF::Edit::CElement>& element) {
    switch (element->GetType()) {
        case PDF::Edit::CElement::ePath:
            return new TQlxPdfContent_PathElement(document, element);
        case PDF::Edit::CElement::eImage:
            return new TQlxPdfContent_ImageElement(document, element);
        case PDF::Edit::CElement::eImageMask:
            return new TQlxPdfContent_ImageMaskElement(document, element);
        case PDF::Edit::CElement::eText:
            return new TQlxPdfContent_TextElement(document, element);
        case PDF::Edit::CElement::eGroup:
            // The group content is made closed, unlike in
            // QlxPdfContent_GroupElement_CopyWithoutContent, which opens it. FormOf may give null
            // here, and the element handle is made all the same.
            return new TQlxPdfContent_GroupElement(
                document, element,
                new PDF::GTL::CGroup(ZAZ::CObjectPtr<PDFDOC::CForm>(FormOf(*element)),
                                     PDF::GTL::eContentClosed, -1, -1, true));
        case PDF::Edit::CElement::eShading:
            return new TQlxPdfContent_ShadingElement(document, element);
    }
    // Reached for a kind without a case. A default label is absent, so compilers that check
    // switches over enumerations can report a kind added later.
    return nullptr;
}

// ---- Extractor and iterator ------------------------------------------------------

QLX_EXPORT TQlxPdfContent_ContentExtractor* QlxPdfContent_ContentExtractor_New(
    TQlxPdfContent_Content* content) {
    return Barrier([&]() -> TQlxPdfContent_ContentExtractor* {
        using R = TQlxPdfContent_ContentExtractor*;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(content)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
        TQlxPdf_Document* document = content->m_pDocument;
        PDF::GTL::CInputDocument* input = document->GetInputDocument();
        // Extraction needs a document that was read: one without an input document is refused,
        // even if its content object is usable.
        if (input == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        DOC::IContentStream* stream = ContentStreamOf(*content->m_pContent);
        if (stream == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // Page content is read in the page's logical coordinates.
        ZAZ::CObjectPtr<PDF::Edit::CElementState> initial;
        // For a group, initial stays null and no such transformation is applied.
        if (dynamic_cast<PDF::GTL::CPage*>(content->m_pContent.Get()) != nullptr) {
            ZAZ::CTransformMatrix toLogical = content->m_pContent->GetLtoRTransform();
            // A transformation that cannot be inverted, such as one that scales an axis to 0,
            // leaves no way back to logical coordinates, so the page counts as corrupt.
            if (!toLogical.Invert()) return Refused<R>(lastError, QLX_ERROR_CORRUPT);
            initial = new PDF::Edit::CElementStateCtm(nullptr, toLogical);
        }
        ZAZ::CObjectPtr<PDF::Edit::CContentExtractor> source(new PDF::Edit::CContentExtractor(
            stream, PDF::Edit::CContentExtractor::eKeepGroups, &input->GetTextHelperCache(),
            &document->GetErrorHandler(), initial));
        return Handed(new TQlxPdfContent_ContentExtractor(document, std::move(source)));
    });
}

QLX_EXPORT TQlxPdfContent_ContentExtractorIterator* QlxPdfContent_ContentExtractor_GetIterator(
    TQlxPdfContent_ContentExtractor* extractor) {
    return Barrier([&]() -> TQlxPdfContent_ContentExtractorIterator* {
        using R = TQlxPdfContent_ContentExtractorIterator*;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(extractor)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
        try {
            // The position belongs to the extractor's source, not to the iterator. Asking for a
            // second iterator therefore rewinds the first one too, and the two then take elements
            // away from each other: if one has moved to the first element, MoveNext on the other
            // gives the second.
            extractor->m_pSource->Reset();
        } catch (const ZAZ::CContextError* error) {
            lastError = CoreFailure(error);
            return nullptr;
        }
        return Handed(new TQlxPdfContent_ContentExtractorIterator(extractor));
    });
}

QLX_EXPORT TQlxPdfContent_Ungrouping
QlxPdfContent_ContentExtractor_GetUngrouping(TQlxPdfContent_ContentExtractor* extractor) {
    return Barrier([&]() -> TQlxPdfContent_Ungrouping {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(extractor))
            return Refused<TQlxPdfContent_Ungrouping>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // The core value goes out number for number, so the interface's constants must keep the
        // same values as the core's enumeration; the setter relies on this in the other direction.
        return extractor->m_pSource->m_eUngrouping;
    });
}

QLX_EXPORT bool QlxPdfContent_ContentExtractor_SetUngrouping(TQlxPdfContent_ContentExtractor* extractor,
                                                             TQlxPdfContent_Ungrouping ungrouping) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(extractor)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        // Changes the source that all iterators of this extractor read from, including those
        // already handed out, and does not rewind it.
        extractor->m_pSource->m_eUngrouping =
            static_cast<PDF::Edit::CContentExtractor::TUngrouping>(ungrouping);
        return true;
    });
}

QLX_EXPORT bool QlxPdfContent_ContentExtractorIterator_MoveNext(
    TQlxPdfContent_ContentExtractorIterator* iterator) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(iterator)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        try {
            // If GetNext throws, the assignment does not happen and m_pCurrent keeps the element
            // from before, which GetValue goes on answering.
            iterator->m_pCurrent = iterator->m_pExtractor->m_pSource->GetNext();
        } catch (const ZAZ::CContextError* error) {
            lastError = CoreFailure(error);
            return false;
        }
        // False at the end of the content comes without an error, while false after a failed read
        // has one, so a loop should look at the last error once it stops.
        return iterator->m_pCurrent != nullptr;
    });
}

QLX_EXPORT TQlxPdfContent_ContentElement* QlxPdfContent_ContentExtractorIterator_GetValue(
    TQlxPdfContent_ContentExtractorIterator* iterator) {
    return Barrier([&]() -> TQlxPdfContent_ContentElement* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(iterator))
            return Refused<TQlxPdfContent_ContentElement*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // No current element, as after MoveNext has reached the end. This is not treated as an
        // error.
        if (iterator->m_pCurrent == nullptr) return nullptr;
        // Each call makes a new handle over the same core element. The temporary smart pointer
        // lives to the end of this statement, so the object still exists while HandedOut works on
        // it.
        return HandedOut(
            CreateContentElement(iterator->m_pExtractor->m_pDocument, iterator->m_pCurrent).Get());
    });
}

// ---- Content elements ------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_ContentElementType
QlxPdfContent_ContentElement_GetType(TQlxPdfContent_ContentElement* element) {
    return Barrier([&]() -> TQlxPdfContent_ContentElementType {
        // Interface types in the order of the element kinds.
        static constexpr TQlxPdfContent_ContentElementType kTypes[] = {
            QLX_CONTENT_ELEMENT_PATH, QLX_CONTENT_ELEMENT_IMAGE, QLX_CONTENT_ELEMENT_IMAGE_MASK,
            QLX_CONTENT_ELEMENT_TEXT, QLX_CONTENT_ELEMENT_GROUP, QLX_CONTENT_ELEMENT_SHADING,
        };
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(element))
            return Refused<TQlxPdfContent_ContentElementType>(lastError, QLX_ERROR_ILLEGAL_STATE);
        const int kind = element->m_pElement->GetType();
        // Guards the table lookup. Kind 3 gives QLX_CONTENT_ELEMENT_TEXT; a kind of 6 would read
        // past the six entries and is refused instead. A new core kind needs an entry at its own
        // position as well as a case in CreateContentElement.
        if (kind < 0 || kind >= static_cast<int>(std::size(kTypes)))
            return Refused<TQlxPdfContent_ContentElementType>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return kTypes[kind];
    });
}

QLX_EXPORT bool QlxPdfContent_ContentElement_GetBoundingBox(TQlxPdfContent_ContentElement* element,
                                                            TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(element)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        // The handle is tested first, so a call with both arguments bad reports
        // QLX_ERROR_ILLEGAL_STATE. The box is not written on either refusal.
        if (box == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        CopyRectangle(element->m_pElement->GetBoundingBox(), *box);
        return true;
    });
}

QLX_EXPORT bool QlxPdfContent_ContentElement_GetTransform(TQlxPdfContent_ContentElement* element,
                                                          TQlxGeomReal_AffineTransform* transform) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(element)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (transform == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const ZAZ::CTransformMatrix& m = element->m_pElement->GetConcatenatedCTM();
        // Tested before anything is written, so the caller's structure keeps its content when the
        // matrix is unusable.
        if (!m.IsValid()) return Refused(lastError, QLX_ERROR_CORRUPT);
        *transform = {m.a, m.b, m.c, m.d, m.e, m.f};
        return true;
    });
}

QLX_EXPORT bool QlxPdfContent_ContentElement_SetTransform(TQlxPdfContent_ContentElement* element,
                                                          const TQlxGeomReal_AffineTransform* transform) {
    return Barrier([&]() -> bool {
        // The element's terminal transformation changes, its chain's clips
        // staying where they are.
        constexpr int kAtTerminal = 1;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(element)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        // Changing an element needs a document being written; an element that came from a document
        // opened for reading is refused here, before its new transformation is looked at.
        if (element->m_pDocument->GetOutputDocument() == nullptr)
            return Refused(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        // Has to come before the six members are read through the pointer below.
        if (!AffineTransformIsValid(transform)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const ZAZ::CTransformMatrix m(transform->a, transform->b, transform->c, transform->d, transform->e,
                                      transform->f);
        // When the core accepts the matrix, the right side is not evaluated and no error is
        // recorded. When it declines, the call gives false and the element's matrix counts as a
        // bad argument.
        return element->m_pElement->OnSetConcatenatedCTM(m, kAtTerminal) ||
               Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    });
}

QLX_EXPORT TQlxPdfContent_OptionalContentMembership* QlxPdfContent_ContentElement_GetOcm(
    TQlxPdfContent_ContentElement* element) {
    return Barrier([&]() -> TQlxPdfContent_OptionalContentMembership* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(element))
            return Refused<TQlxPdfContent_OptionalContentMembership*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // Made from the core element and not from the handle, so memberships asked for through two
        // handles of one element have equal hash codes.
        return Handed(new TQlxPdfContent_OptionalContentMembership(element->m_pElement));
    });
}

QLX_EXPORT TQlxPdfContent_ContentElement* QlxPdfContent_ContentElement_Copy(
    TQlxPdf_Document* target, TQlxPdfContent_ContentElement* element) {
    return Barrier([&]() -> TQlxPdfContent_ContentElement* {
        using R = TQlxPdfContent_ContentElement*;
        ZAZ::CLastErrorSetter lastError;
        PDF::GTL::COutputDocument* output = CopyTarget(lastError, target, element);
        // CopyTarget was given lastError and records the reason itself, so nothing is added here.
        if (output == nullptr) return nullptr;
        // Both what the output is and what was requested for it are tested; level A in either one
        // stops the copy before the output is touched.
        if (IsLevelA(output->GetCompliance()) || IsLevelA(output->GetRequestedCompliance()))
            return Refused<R>(lastError, QLX_ERROR_CONFORMANCE);
        ZAZ::CObjectPtr<PDF::Edit::CElement> copy;
        try {
            copy = output->CopyContentElement(element->m_pDocument->GetInputDocument(), element->m_pElement);
        } catch (const ZAZ::CContextError* error) {
            lastError = CoreFailure(error);
            return nullptr;
        }
        // The core can fail in two ways: a thrown error becomes code 10 with its text, and a null
        // result without an exception becomes QLX_ERROR_IO.
        if (copy == nullptr) return Refused<R>(lastError, QLX_ERROR_IO);
        // The new handle belongs to target, not to the document the element was read from. That
        // gives later calls such as SetTransform an output document to work on.
        return HandedOut(CreateContentElement(target, copy).Get());
    });
}

// ---- Kinds -----------------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_Text* QlxPdfContent_TextElement_GetText(TQlxPdfContent_TextElement* element) {
    return Barrier([&]() -> TQlxPdfContent_Text* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableKind(lastError, element)) return nullptr;
        return Handed(new TQlxPdfContent_Text(element->m_pDocument, &element->GetTextElement()));
    });
}

QLX_EXPORT TQlxPdfContent_Group* QlxPdfContent_GroupElement_GetGroup(TQlxPdfContent_GroupElement* element) {
    return Barrier([&]() -> TQlxPdfContent_Group* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableKind(lastError, element)) return nullptr;
        // Hands out the group made along with the element, so repeated calls give separate handles
        // over the same group content.
        return Handed(new TQlxPdfContent_Group(element->m_pDocument, element->m_pGroup));
    });
}

QLX_EXPORT TQlxPdfContent_GroupElement* QlxPdfContent_GroupElement_CopyWithoutContent(
    TQlxPdf_Document* target, TQlxPdfContent_GroupElement* element) {
    return Barrier([&]() -> TQlxPdfContent_GroupElement* {
        using R = TQlxPdfContent_GroupElement*;
        ZAZ::CLastErrorSetter lastError;
        // An element of another kind is no usable group element.
        if (!IsUsableHandle(element)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::GTL::COutputDocument* output = CopyTarget(lastError, target, element);
        if (output == nullptr) return nullptr;
        // The cast is not checked at run time. It holds because group element handles are made for
        // elements of kind eGroup or, below, from a copied group element.
        const ZAZ::CObjectPtr<PDF::Edit::CGroupElement> group(
            static_cast<PDF::Edit::CGroupElement*>(element->m_pElement.Get()));
        ZAZ::CObjectPtr<PDF::Edit::CGroupElement> copy;
        try {
            copy = output->CopyGroupElementWithoutContent(element->m_pDocument->GetInputDocument(), group);
        } catch (const ZAZ::CContextError* error) {
            lastError = CoreFailure(error);
            return nullptr;
        }
        if (copy == nullptr) return Refused<R>(lastError, QLX_ERROR_IO);
        // Opened for writing, since the copy has no content yet and the caller is to fill it
        // through GetGroup.
        ZAZ::CObjectPtr<PDF::GTL::CGroup> writable(new PDF::GTL::CGroup(
            ZAZ::CObjectPtr<PDFDOC::CForm>(FormOf(*copy)), PDF::GTL::eContentOpen, -1, -1, true));
        return Handed(new TQlxPdfContent_GroupElement(
            target, ZAZ::CObjectPtr<PDF::Edit::CElement>(copy.Get()), std::move(writable)));
    });
}

QLX_EXPORT TQlxPdfContent_Path* QlxPdfContent_PathElement_GetPath(TQlxPdfContent_PathElement* element) {
    return Barrier([&]() -> TQlxPdfContent_Path* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableKind(lastError, element)) return nullptr;
        auto* path = new TQlxPdfContent_Path(element->m_pDocument);
        // The handle refers to the path held by the element's operator; no segments are copied
        // here.
        path->m_pExtracted = element->GetPathElement().GetOperator().GetPaintPath()->m_pPath;
        return Handed(path);
    });
}

QLX_EXPORT bool QlxPdfContent_PathElement_GetAlignmentBox(TQlxPdfContent_PathElement* element,
                                                          TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        // An element of any kind is usable here: the kind is answered below.
        TQlxPdfContent_ContentElement* any = UsableElement(element);
        if (any == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (box == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // False without an error: the element is fine but has no alignment box. The test also
        // makes the static_cast below valid, because the parameter's declared type proves nothing
        // about the object passed.
        if (any->m_pElement->GetType() != PDF::Edit::CElement::ePath) return false;
        CopyRectangle(static_cast<PDF::Edit::CPathElement&>(*any->m_pElement).GetAlignmentBox(), *box);
        return true;
    });
}

QLX_EXPORT TQlxPdfContent_Stroke* QlxPdfContent_PathElement_GetStroke(TQlxPdfContent_PathElement* element) {
    return Barrier([&]() -> TQlxPdfContent_Stroke* {
        return PaintingParams<TQlxPdfContent_Stroke>(element, &DOC::CPathParams::m_stroke);
    });
}

QLX_EXPORT TQlxPdfContent_Fill* QlxPdfContent_PathElement_GetFill(TQlxPdfContent_PathElement* element) {
    return Barrier([&]() -> TQlxPdfContent_Fill* {
        return PaintingParams<TQlxPdfContent_Fill>(element, &DOC::CPathParams::m_fill);
    });
}

QLX_EXPORT TQlxPdfContent_Image* QlxPdfContent_ImageElement_GetImage(TQlxPdfContent_ImageElement* element) {
    return Barrier([&]() -> TQlxPdfContent_Image* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableKind(lastError, element)) return nullptr;
        auto* handle = NewImageHandle<TQlxPdfContent_Image>(*element);
        // The image handle takes over the element's box as its two corners, lower left in m_x0 and
        // m_y0, upper right in m_x1 and m_y1.
        const ZAZ::CRect& box = element->m_pElement->GetBoundingBox();
        handle->m_x0 = box.left;
        handle->m_y0 = box.bottom;
        handle->m_x1 = box.right;
        handle->m_y1 = box.top;
        return Handed(handle);
    });
}

QLX_EXPORT TQlxPdfContent_ImageMask* QlxPdfContent_ImageMaskElement_GetImageMask(
    TQlxPdfContent_ImageMaskElement* element) {
    return Barrier([&]() -> TQlxPdfContent_ImageMask* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableKind(lastError, element)) return nullptr;
        return Handed(NewImageHandle<TQlxPdfContent_ImageMask>(*element));
    });
}

QLX_EXPORT TQlxPdfContent_Paint* QlxPdfContent_ImageMaskElement_GetPaint(
    TQlxPdfContent_ImageMaskElement* element) {
    return Barrier([&]() -> TQlxPdfContent_Paint* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableKind(lastError, element)) return nullptr;
        // The paint comes from the operator that paints the mask, not from the mask image, so the
        // same mask painted twice can give different paints.
        return Handed(new TQlxPdfContent_Paint(
            element->m_pDocument, element->m_pElement->GetOperator().GetPaintImageMask()->m_paint));
    });
}

// ---- Optional-content membership -------------------------------------------------

QLX_EXPORT bool QlxPdfContent_OptionalContentMembership_IsVisible(
    TQlxPdfContent_OptionalContentMembership* membership) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(membership)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        return membership->Get().visible;
    });
}

QLX_EXPORT bool QlxPdfContent_OptionalContentMembership_DependsOn(
    TQlxPdfContent_OptionalContentMembership* membership, TQlxPdf_OptionalContentGroup* group) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(membership) || !IsUsableHandle(group))
            return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        // The groups are held as position numbers, so the group handle is matched by its
        // m_nPosition and not by identity.
        const std::vector<std::uint64_t>& groups = membership->Get().groups;
        const auto position = static_cast<std::uint64_t>(group->m_nPosition);
        // The sign is tested before the search because the conversion to unsigned turns -1 into
        // 18446744073709551615. With positions 0 and 2 in the list, a group at 2 gives true and
        // one at 1 gives false, without an error.
        return group->m_nPosition >= 0 && std::find(groups.begin(), groups.end(), position) != groups.end();
    });
}

// The expression is digits, spaces and operators only: its bytes are its
// UTF-16 units.
QLX_EXPORT size_t QlxPdfContent_OptionalContentMembership_GetExpressionW(
    TQlxPdfContent_OptionalContentMembership* membership, unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(membership)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // Passing true makes a size of 0 ask for the length even with a non-null buffer.
        return CopyExpression(membership->Get().expression, buffer, size, true);
    });
}

QLX_EXPORT size_t QlxPdfContent_OptionalContentMembership_GetExpressionA(
    TQlxPdfContent_OptionalContentMembership* membership, char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(membership)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // With false, a non-null buffer of size 0 counts as too small and gives 0, so here the
        // length has to be asked for with a null buffer. No conversion to the locale's encoding is
        // made, as the expression is plain ASCII.
        return CopyExpression(membership->Get().expression, buffer, size, false);
    });
}
