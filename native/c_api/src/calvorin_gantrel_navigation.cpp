// Navigation of the C interface: destinations, named destinations and the
// document outline as lists of items, built in output documents and copied
// from opened ones.
#include "calvorin_gantrel_navigation.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_factories.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bsecharset.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfcopyoption.h"

namespace {

// These texts accompany failures that all carry QLX_ERROR_ILLEGAL_ARGUMENT, so the text is what
// tells a caller which of the conditions was broken.
constexpr CWideLiteral kDestinationOfOtherDocument("The destination object belongs to a different document.");
constexpr CWideLiteral kDestinationOfOutput("The destination can only be extracted from an input document.");
constexpr CWideLiteral kItemOfOtherDocument("The outline item object belongs to a different document.");
constexpr CWideLiteral kAlreadyAdded("The outline item has already been added to an outline tree.");
constexpr CWideLiteral kBelowItself("The outline item cannot be added below itself.");
constexpr CWideLiteral kImplicitlyCopied("The document contains implicitly copied outline items.");

// The text-style flags of an outline item.
constexpr int kItalic = 1;
constexpr int kBold = 2;

// Adds the reference that belongs to the caller of the C interface, who receives the handle as a
// plain pointer. A null passes through unchanged, so functions whose result may legitimately be
// missing can wrap it without a check of their own.
template <class H>
H* Handed(H* handle) {
    if (handle != nullptr) handle->OnAddRef();
    return handle;
}

// Stores a failure with the optional text as the last error.
template <class R>
R Fail(ZAZ::CLastErrorSetter& lastError, TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    // R() is null for pointers, false for bool and zero for numbers, so one return statement can
    // both store the failure and leave the function with its neutral result. R has to be named by
    // the caller, because no argument determines it.
    lastError = new CAPIError(code, text);
    return R();
}

// The core document of a handle's document: two handles belong to the same
// document when these are the same.
PDFDOC::CDocument* CoreOf(const TQlxPdf_Document* document) {
    // Comparing core documents rather than handles lets objects match when they were obtained
    // through different handles on one document.
    return document != nullptr ? document->GetDocument() : nullptr;
}

}  // namespace

// ---- Destination handles ---------------------------------------------------------------

std::uint32_t TQlxPdfNav_Destination::GetHashCode() const {
    // The hash covers the address of the underlying object, not its content: handles on the same
    // object hash alike, while equal destinations stored as two objects generally do not. The
    // pointer is only hashed here and not dereferenced.
    const PDF::CObject* object = GetObject().Get();
    return Crc32(0, &object, sizeof object);
}

// Chooses the handle type from the kind of object. A name or string becomes a named destination
// that is not looked up yet, since GetTarget does that on demand; an array goes on to the direct
// destinations, which pick their own type. Null and objects of another kind give null without a
// failure being stored, so callers treat that as "no destination".
TQlxPdfNav_Destination* TQlxPdfNav_Destination::Create(TQlxPdf_Document* document,
                                                       const PDF::CObjectPtr& object) {
    if (object == nullptr) return nullptr;
    if (object->IsName() || object->IsString()) return new TQlxPdfNav_NamedDestination(document, object);
    if (object->IsArray()) return TQlxPdfNav_DirectDestination::Create(document, PDF::CDestination(object));
    return nullptr;
}

// The Dests name tree and dictionary walks of the document model enter each
// node once and go a bounded depth, so a damaged tree ends as "not found".
TQlxPdfNav_DirectDestination* TQlxPdfNav_NamedDestination::GetTarget() {
    // The name is looked up on each call and the result is not kept in the handle, so a call
    // reflects what the document holds at that moment. A name without an entry is not an error:
    // the method returns null and leaves the last error to its caller.
    const PDF::CDestination destination = m_pDocument->GetDocument()->GetDestination(m_pName);
    if (destination.IsEmpty()) return nullptr;
    return TQlxPdfNav_DirectDestination::Create(m_pDocument, destination);
}

namespace {

// The destination of a usable handle of type H, else null with code 2.
template <class H>
H* Usable(H* handle, ZAZ::CLastErrorSetter& lastError) {
    // Every entry point that calls this returns its neutral value straight away on null, before it
    // dereferences the handle. The failure is already stored by then, so the caller must not store
    // another one over it.
    if (IsUsableHandle(handle)) return handle;
    lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
    return nullptr;
}

// The page the destination's values are in: element 0 when it is a page
// dictionary, else the page of the number it stands for; a page without
// dictionary when there is none, whose transform is the identity.
PDF::CPage SpaceOf(const TQlxPdfNav_DirectDestination& handle) {
    const PDF::CObjectPtr page = handle.m_destination.GetPage();
    // A page dictionary in the array is used as it is, which avoids the search by page number
    // below. That path is for arrays whose first element is something else, such as an integer.
    if (page != nullptr && page->IsDictionary()) return PDF::CPage(page);
    PDFDOC::CDocument* document = handle.m_pDocument->GetDocument();
    const int number = handle.m_destination.GetPage(document);
    // Page numbers count from 1. In a document of 5 pages, 1 to 5 go on to the lookup, while 0 and
    // 6 take the page without dictionary, so the coordinates come back untransformed instead of
    // the read failing.
    if (number < 1 || number > document->GetPageCount()) return PDF::CPage(PDF::CObjectPtr());
    const ZAZ::CObjectPtr<PDFDOC::CPage> found = document->GetPage(number);
    return found != nullptr ? PDF::CPage(PDF::CObjectPtr(found->Get())) : PDF::CPage(PDF::CObjectPtr());
}

// A number of the array as a new real, empty when it is absent or no number.
PDF::CObjectPtr AsReal(const PDF::CObjectPtr& value) {
    // Integers are accepted beside reals, so an array element 100 becomes the real 100.0. Because
    // the result is a new object, the transform that follows works on a copy and the numbers in
    // the destination's own array stay as they are.
    if (value == nullptr || !(value->IsReal() || value->IsInteger())) return PDF::CObjectPtr();
    return PDF::CObjectPtr(new PDF::CRealObject(value->GetRealValue()));
}

// The point (x, y) of the array in logical coordinates, absent values kept.
void ToLogical(const TQlxPdfNav_DirectDestination& handle, PDF::CObjectPtr& x, PDF::CObjectPtr& y) {
    // Both values are made real before the transform, which receives them as one point even when
    // the caller wants just one of them. After the call x and y hold the logical values, or stay
    // empty where the array had no number.
    x = AsReal(x);
    y = AsReal(y);
    PDF::GTL::CPage::TransformRtoLPreservingNull(SpaceOf(handle), x, y);
}

// Reads a logical coordinate: false with code 0 when it is absent.
template <class H, class Pick>
bool ReadCoordinate(H* destination, double* value, Pick&& pick) {
    ZAZ::CLastErrorSetter lastError;
    if (Usable(destination, lastError) == nullptr) return false;
    if (value == nullptr) return Fail<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    PDF::CObjectPtr x = destination->m_destination.GetLeft();
    PDF::CObjectPtr y = destination->m_destination.GetTop();
    ToLogical(*destination, x, y);
    // pick returns a reference to one of the two locals above, which outlive its use here.
    const PDF::CObjectPtr& picked = pick(x, y);
    // lastError is left untouched on this path, which is how a caller tells an absent coordinate
    // from an unusable handle or a null output pointer, both of which also return false.
    if (picked == nullptr) return false;
    *value = picked->GetRealValue();
    return true;
}

}  // namespace

QLX_EXPORT TQlxPdfNav_DestinationType QlxPdfNav_Destination_GetType(TQlxPdfNav_Destination* destination) {
    return Barrier([&]() -> TQlxPdfNav_DestinationType {
        ZAZ::CLastErrorSetter lastError;
        // The general type doubles as the result for an unusable handle, so the return value alone
        // does not show a failure; the last error does.
        if (Usable(destination, lastError) == nullptr) return QLX_DESTINATION_DESTINATION;
        return destination->GetDestinationType();
    });
}

QLX_EXPORT TQlxPdfNav_DirectDestination* QlxPdfNav_Destination_GetTarget(
    TQlxPdfNav_Destination* destination) {
    return Barrier([&]() -> TQlxPdfNav_DirectDestination* {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(destination, lastError) == nullptr) return nullptr;
        // For a named destination the target may be null because the name has no entry. Handed
        // lets that null through and no failure is stored, unlike the null for an unusable handle.
        return Handed(destination->GetTarget());
    });
}

QLX_EXPORT TQlxPdfNav_DirectDestinationType
QlxPdfNav_DirectDestination_GetType(TQlxPdfNav_DirectDestination* destination) {
    return Barrier([&]() -> TQlxPdfNav_DirectDestinationType {
        ZAZ::CLastErrorSetter lastError;
        // As with the general type query, the fallback is an ordinary enumeration value, and the
        // last error separates it from a real answer.
        if (Usable(destination, lastError) == nullptr) return QLX_DIRECT_DESTINATION_DIRECT;
        return destination->GetDirectDestinationType();
    });
}

QLX_EXPORT TQlxPdf_Page* QlxPdfNav_DirectDestination_GetPage(TQlxPdfNav_DirectDestination* destination) {
    return Barrier([&]() -> TQlxPdf_Page* {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(destination, lastError) == nullptr) return nullptr;
        TQlxPdf_Document* owner = destination->m_pDocument;
        PDFDOC::CDocument& document = *owner->GetDocument();
        // The number is derived from the first array element through the document, whether that
        // element is a page dictionary or an integer. The range test that follows must come before
        // the lookup, since the number may lie outside the document.
        const int number = destination->m_destination.GetPage(&document);
        // An integer element may point past the last page: that page is missing.
        ZAZ::CObjectPtr<PDFDOC::CPage> page =
            number >= 1 && number <= document.GetPageCount() ? document.GetPage(number) : nullptr;
        // A destination whose page cannot be found is reported as corrupt data, not as an absent
        // value: it covers a number out of range, a failed lookup and a page without an object
        // behind it.
        if (page == nullptr || page->Get() == nullptr)
            return Fail<TQlxPdf_Page*>(lastError, QLX_ERROR_CORRUPT);
        // Each call makes a new page handle whose parent is the document handle of the
        // destination, so two calls on one destination give two handles for the same page.
        auto* handle = new TQlxPdf_Page(owner);
        handle->m_pPage = new PDF::GTL::CPage(page, &document, PDF::GTL::eContentClosed);
        return Handed(handle);
    });
}

// ---- Named destinations -----------------------------------------------------------------

QLX_EXPORT TQlxPdfNav_NamedDestination* QlxPdfNav_NamedDestination_CreateW(
    TQlxPdf_Document* document, const unsigned short* name, TQlxPdfNav_DirectDestination* target) {
    return Barrier([&]() -> TQlxPdfNav_NamedDestination* {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(document, lastError) == nullptr) return nullptr;
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        // One test covers several conditions that share a code and carry no text: the document
        // must be an output document, the name must be given, and the target must be usable and
        // belong to the same core document. IsUsableHandle stands before the access to the
        // target's document because it is what rules out a pointer that must not be followed.
        if (output == nullptr || name == nullptr || !IsUsableHandle(target) ||
            CoreOf(target->m_pDocument) != CoreOf(document))
            return Fail<TQlxPdfNav_NamedDestination*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // The name is entered in the output document at once, not when a handle is used later. A
        // null result means the name is taken, and the caller gets QLX_ERROR_EXISTS instead of a
        // replaced entry. The object returned is kept in the handle and serves as its name.
        const PDF::CObjectPtr entered = output->CreateNamedDestination(name, target->m_destination);
        if (entered == nullptr) return Fail<TQlxPdfNav_NamedDestination*>(lastError, QLX_ERROR_EXISTS);
        return Handed(new TQlxPdfNav_NamedDestination(document, entered));
    });
}

QLX_EXPORT TQlxPdfNav_NamedDestination* QlxPdfNav_NamedDestination_CreateA(
    TQlxPdf_Document* document, const char* name, TQlxPdfNav_DirectDestination* target) {
    return Barrier([&]() -> TQlxPdfNav_NamedDestination* {
        // The converted name is a temporary that lives until the end of this full expression, so
        // it stays valid for the whole inner call. The wide function does the checks and stores
        // the last error, so none is set here.
        return QlxPdfNav_NamedDestination_CreateW(document, CWideArgument(name), target);
    });
}

namespace {

// The name as UTF-16 with its terminator: a name object's bytes as UTF-8,
// a string as a text string. False for bytes that are no UTF-8 and for
// another object.
bool NameText(PDF::CObject& name, std::vector<unsigned short>& text) {
    // Strings and names need different decoding: a string goes through CTextString, which handles
    // text string encodings, while the bytes of a name are taken as UTF-8.
    if (name.IsString()) {
        PDF::CTextString decoded;
        decoded = name.GetStringValue();
        const unsigned short* units = decoded;
        // A string without text may give a null pointer. The length is then 0, the assign copies
        // nothing, and the terminator pushed afterwards makes the result a valid empty text.
        const std::size_t length = units != nullptr ? ZAZ::detail::TextLength(units) : 0;
        text.assign(units, units + length);
        text.push_back(0);
        return true;
    }
    // An object that is neither a string nor a name has no name bytes and ends here with false.
    const char* bytes = name.GetName();
    if (bytes == nullptr) return false;
    const unsigned long all = ~0ul;
    // The first call has no buffer and just counts, the second one fills a buffer of exactly that
    // size. The count includes the terminator, so a name of the bytes "Ch1" needs 4 units, and no
    // terminator is added as in the string branch. A second result that differs from the first
    // counts as a failed conversion.
    const unsigned long units = UTF8_to_UTF16(bytes, all, nullptr, 0);
    if (units == 0) return false;
    text.resize(units);
    return UTF8_to_UTF16(bytes, all, text.data(), units) == units;
}

// Common body of the two name getters, which differ only in the writer and its character type. The
// name is fully decoded into a local vector before anything is written, so a name that cannot be
// decoded leaves the caller's buffer untouched and gives 0 without a stored failure.
template <class Write, class C>
size_t WriteName(TQlxPdfNav_NamedDestination* destination, C* buffer, size_t size, Write&& write) {
    ZAZ::CLastErrorSetter lastError;
    if (Usable(destination, lastError) == nullptr) return 0;
    std::vector<unsigned short> text;
    if (!NameText(*destination->m_pName, text)) return 0;
    return write(text.data(), buffer, size);
}

}  // namespace

QLX_EXPORT size_t QlxPdfNav_NamedDestination_GetNameW(TQlxPdfNav_NamedDestination* destination,
                                                      unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t { return WriteName(destination, buffer, size, WriteTextW); });
}

QLX_EXPORT size_t QlxPdfNav_NamedDestination_GetNameA(TQlxPdfNav_NamedDestination* destination, char* buffer,
                                                      size_t size) {
    return Barrier([&]() -> size_t { return WriteName(destination, buffer, size, WriteTextA); });
}

// ---- Direct destinations ----------------------------------------------------------------

namespace {

// The assembly page of a create function's page, after the checks every
// create function shares; null with the failure stored. A page of another
// document is one whose document handle has another output document.
PDF::GTL::CPage* PageToCreateOn(TQlxPdf_Document* document, TQlxPdf_Page* page,
                                ZAZ::CLastErrorSetter& lastError) {
    // The order matters: the document must be usable before it is asked for its output document,
    // and the page before its parent is followed. The read-only case is tested on its own so that
    // it can carry its text. The page returned is still owned by the page handle, so it is valid
    // only as long as that handle keeps it.
    if (!IsUsableHandle(document)) return Fail<PDF::GTL::CPage*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (document->GetOutputDocument() == nullptr)
        return Fail<PDF::GTL::CPage*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
    if (!IsUsableHandle(page) || page->m_pDocument->GetOutputDocument() != document->GetOutputDocument())
        return Fail<PDF::GTL::CPage*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return page->m_pPage.Get();
}

// A value given must be finite: NaN and the infinities have no form in a
// file that readers accept.
bool IsFiniteOrAbsent(const double* value) {
    // Null means that the value is left out and passes; the short circuit keeps it from being
    // dereferenced.
    return value == nullptr || std::isfinite(*value);
}

// The cast to H is not checked at run time. It holds only because each create function pairs H
// with the matching factory call, for instance TQlxPdfNav_LocationZoomDestination with
// CreateXYZDestination. A new caller must keep that pairing.
template <class H>
H* Created(TQlxPdf_Document* document, const PDF::CDestination& destination) {
    return Handed(static_cast<H*>(TQlxPdfNav_DirectDestination::Create(document, destination)));
}

// Runs the shared checks and then lets make build the destination on the page. make is not called
// when a check fails, so it may rely on a page that belongs to the output document.
template <class H, class Make>
H* CreateFit(TQlxPdf_Document* document, TQlxPdf_Page* page, Make&& make) {
    ZAZ::CLastErrorSetter lastError;
    PDF::GTL::CPage* on = PageToCreateOn(document, page, lastError);
    if (on == nullptr) return nullptr;
    return Created<H>(document, make(*on));
}

// The shared body of the fit-actual-content getters, which answer for any
// direct destination: the B kinds have "B" as fourth character.
bool FitsActualContent(void* handle) {
    ZAZ::CLastErrorSetter lastError;
    auto* destination = static_cast<TQlxPdfNav_DirectDestination*>(handle);
    if (Usable(destination, lastError) == nullptr) return false;
    const char* kind = destination->m_destination.GetType();
    // The characters are tested one after another so that a type shorter than four characters is
    // not read past its terminator. "FitB", "FitBH" and "FitBV" give true; "FitH" has 'H' in that
    // place, and "Fit" and "XYZ" have their terminator there, so they give false.
    return kind != nullptr && kind[0] != 0 && kind[1] != 0 && kind[2] != 0 && kind[3] == 'B';
}

}  // namespace

QLX_EXPORT TQlxPdfNav_LocationZoomDestination* QlxPdfNav_LocationZoomDestination_Create(
    TQlxPdf_Document* document, TQlxPdf_Page* page, const double* left, const double* top,
    const double* zoom) {
    return Barrier([&]() -> TQlxPdfNav_LocationZoomDestination* {
        ZAZ::CLastErrorSetter lastError;
        PDF::GTL::CPage* on = PageToCreateOn(document, page, lastError);
        if (on == nullptr) return nullptr;
        if (!IsFiniteOrAbsent(left) || !IsFiniteOrAbsent(top) || !IsFiniteOrAbsent(zoom))
            return Fail<TQlxPdfNav_LocationZoomDestination*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // Null for left, top or zoom is passed on as it is and means that the value is not
        // specified. The coordinates are given to the page in the same logical space in which the
        // getters report them.
        return Created<TQlxPdfNav_LocationZoomDestination>(document,
                                                           on->CreateXYZDestination(left, top, zoom));
    });
}

QLX_EXPORT bool QlxPdfNav_LocationZoomDestination_GetLeft(TQlxPdfNav_LocationZoomDestination* destination,
                                                          double* left) {
    return Barrier([&]() -> bool {
        // The lambda returns a reference to the first of the two transformed values; the top
        // getter returns the second one.
        return ReadCoordinate(
            destination, left, [](const PDF::CObjectPtr& x, const PDF::CObjectPtr&) -> auto& { return x; });
    });
}

QLX_EXPORT bool QlxPdfNav_LocationZoomDestination_GetTop(TQlxPdfNav_LocationZoomDestination* destination,
                                                         double* top) {
    return Barrier([&]() -> bool {
        return ReadCoordinate(
            destination, top, [](const PDF::CObjectPtr&, const PDF::CObjectPtr& y) -> auto& { return y; });
    });
}

// A zoom of 0 keeps the viewer's, as null does, and reads as absent; other
// integers are read as numbers, since writers drop the point of whole reals.
QLX_EXPORT bool QlxPdfNav_LocationZoomDestination_GetZoom(TQlxPdfNav_LocationZoomDestination* destination,
                                                          double* zoom) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(destination, lastError) == nullptr) return false;
        if (zoom == nullptr) return Fail<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const PDF::CObjectPtr value = destination->m_destination.GetZoom();
        // An integer zoom 2 is reported as 2.0 with true. A zoom of 0 or a missing one returns
        // false with no failure stored, and the caller's variable keeps its value.
        if (value == nullptr || !(value->IsReal() || value->IsInteger()) || value->GetRealValue() == 0)
            return false;
        *zoom = value->GetRealValue();
        return true;
    });
}

QLX_EXPORT TQlxPdfNav_FitPageDestination* QlxPdfNav_FitPageDestination_Create(TQlxPdf_Document* document,
                                                                              TQlxPdf_Page* page,
                                                                              bool fitActualContent) {
    return Barrier([&]() -> TQlxPdfNav_FitPageDestination* {
        // The type argument has to fit the factory method in the lambda, because Created casts to
        // it unchecked. The same holds for the fit-width and fit-height functions below.
        return CreateFit<TQlxPdfNav_FitPageDestination>(document, page, [&](const PDF::GTL::CPage& on) {
            return on.CreateFitDestination(fitActualContent);
        });
    });
}

QLX_EXPORT TQlxPdfNav_FitWidthDestination* QlxPdfNav_FitWidthDestination_Create(TQlxPdf_Document* document,
                                                                                TQlxPdf_Page* page,
                                                                                bool fitActualContent) {
    return Barrier([&]() -> TQlxPdfNav_FitWidthDestination* {
        return CreateFit<TQlxPdfNav_FitWidthDestination>(document, page, [&](const PDF::GTL::CPage& on) {
            return on.CreateFitHDestination(fitActualContent);
        });
    });
}

QLX_EXPORT TQlxPdfNav_FitHeightDestination* QlxPdfNav_FitHeightDestination_Create(TQlxPdf_Document* document,
                                                                                  TQlxPdf_Page* page,
                                                                                  bool fitActualContent) {
    return Barrier([&]() -> TQlxPdfNav_FitHeightDestination* {
        return CreateFit<TQlxPdfNav_FitHeightDestination>(document, page, [&](const PDF::GTL::CPage& on) {
            return on.CreateFitVDestination(fitActualContent);
        });
    });
}

QLX_EXPORT bool QlxPdfNav_FitPageDestination_GetFitActualContent(TQlxPdfNav_FitPageDestination* destination) {
    return Barrier([&]() -> bool { return FitsActualContent(destination); });
}

QLX_EXPORT bool QlxPdfNav_FitWidthDestination_GetFitActualContent(
    TQlxPdfNav_FitWidthDestination* destination) {
    return Barrier([&]() -> bool { return FitsActualContent(destination); });
}

QLX_EXPORT bool QlxPdfNav_FitHeightDestination_GetFitActualContent(
    TQlxPdfNav_FitHeightDestination* destination) {
    return Barrier([&]() -> bool { return FitsActualContent(destination); });
}

QLX_EXPORT TQlxPdfNav_FitRectangleDestination* QlxPdfNav_FitRectangleDestination_Create(
    TQlxPdf_Document* document, TQlxPdf_Page* page, const TQlxGeomReal_Rectangle* rectangle) {
    return Barrier([&]() -> TQlxPdfNav_FitRectangleDestination* {
        ZAZ::CLastErrorSetter lastError;
        PDF::GTL::CPage* on = PageToCreateOn(document, page, lastError);
        if (on == nullptr) return nullptr;
        // Unlike the optional values of a location and zoom destination, a rectangle must be
        // complete: null is refused, and so is a rectangle with even one value that is not finite.
        if (rectangle == nullptr || !std::isfinite(rectangle->left) || !std::isfinite(rectangle->bottom) ||
            !std::isfinite(rectangle->right) || !std::isfinite(rectangle->top))
            return Fail<TQlxPdfNav_FitRectangleDestination*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const ZAZ::CRect rect(rectangle->left, rectangle->bottom, rectangle->right, rectangle->top);
        return Created<TQlxPdfNav_FitRectangleDestination>(document, on->CreateFitRDestination(rect));
    });
}

QLX_EXPORT bool QlxPdfNav_FitRectangleDestination_GetRectangle(
    TQlxPdfNav_FitRectangleDestination* destination, TQlxGeomReal_Rectangle* rectangle) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(destination, lastError) == nullptr) return false;
        if (rectangle == nullptr) return Fail<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const PDF::CDestination& array = destination->m_destination;
        // The four numbers are read as two corner points, left with bottom and right with top,
        // because the transform works on points. Pairing them otherwise would mix coordinates of
        // different corners as soon as a page's transform exchanges the axes.
        PDF::CObjectPtr left = array.GetLeft(), bottom = array.GetBottom();
        PDF::CObjectPtr right = array.GetRight(), top = array.GetTop();
        ToLogical(*destination, left, bottom);
        ToLogical(*destination, right, top);
        // An absent value counts as 0.0 here, since a rectangle has no way to mark one side as
        // missing. This differs from the left and top getters, which return false in that case.
        const auto value = [](const PDF::CObjectPtr& v) { return v != nullptr ? v->GetRealValue() : 0.0; };
        // The transform may turn the corners around, so the result is put in order again. The
        // corners (200, 700) and (50, 100) are reported as left 50, bottom 100, right 200 and top
        // 700.
        const double x0 = value(left), y0 = value(bottom), x1 = value(right), y1 = value(top);
        *rectangle = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
        return true;
    });
}

// ---- Outline items ------------------------------------------------------------------------

std::uint32_t TQlxPdfNav_OutlineCopyOptions::GetHashCode() const {
    // The settings are first copied into an array of two integers of fixed width, so that the
    // checksum runs over 8 defined bytes. Hashing the object itself would bring in padding and
    // members that are not settings.
    const std::int32_t settings[] = {m_copyLogicalStructure ? 1 : 0, m_namedDestinations};
    return Crc32(0, settings, sizeof settings);
}

QLX_EXPORT TQlxPdfNav_OutlineItemList* QlxPdf_Document_GetOutline(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfNav_OutlineItemList* {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(document, lastError) == nullptr) return nullptr;
        // The list refers to the outline's root node and copies no items, so changes made through
        // one list are seen through another on the same node. Documents of both kinds get a list;
        // whether it may be changed is decided when a change is tried.
        return Handed(new TQlxPdfNav_OutlineItemList(document, document->GetDocument()->GetOutlines()));
    });
}

QLX_EXPORT TQlxPdfNav_OutlineItem* QlxPdfNav_OutlineItem_CreateW(TQlxPdf_Document* document,
                                                                 const unsigned short* title,
                                                                 TQlxPdfNav_Destination* destination) {
    return Barrier([&]() -> TQlxPdfNav_OutlineItem* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document))
            return Fail<TQlxPdfNav_OutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output == nullptr)
            return Fail<TQlxPdfNav_OutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
        // The destination is optional, but one that is given must come from this very document
        // handle. This is stricter than QlxPdfNav_OutlineItem_SetDestination, which accepts any
        // handle on the same core document. A null title is refused here, while the title setter
        // takes it as empty.
        if (title == nullptr || (destination != nullptr &&
                                 (!IsUsableHandle(destination) || destination->m_pDocument != document)))
            return Fail<TQlxPdfNav_OutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const PDF::CObjectPtr target = destination != nullptr ? destination->GetObject() : PDF::CObjectPtr();
        // The local pointer holds the new item until the handle has taken it. The item is not part
        // of an outline yet: it becomes visible in the document only after it has been added to a
        // list.
        ZAZ::CObjectPtr<PDF::COutlineItem> item;
        item.Attach(output->CreateOutlineItem(PDF::CTextString(title), target));
        return Handed(new TQlxPdfNav_OutlineItem(document, item.Get()));
    });
}

QLX_EXPORT TQlxPdfNav_OutlineItem* QlxPdfNav_OutlineItem_CreateA(TQlxPdf_Document* document,
                                                                 const char* title,
                                                                 TQlxPdfNav_Destination* destination) {
    return Barrier([&]() -> TQlxPdfNav_OutlineItem* {
        // The converted title is a temporary that lasts until the wide function returns; that
        // function also stores the last error.
        return QlxPdfNav_OutlineItem_CreateW(document, CWideArgument(title), destination);
    });
}

namespace {

// The copy-flags word of an outline copy: without options, logical
// structure and named destinations.
unsigned CopyFlags(const TQlxPdfNav_OutlineCopyOptions* options) {
    // Null options are not the same as options with everything off: they copy both kinds. With
    // options, structure follows its switch and named destinations are requested only by the
    // strategy 1. Structure off and strategy 1, for example, gives just eCopyNamedDestinations.
    if (options == nullptr) return PDF::eCopyLogicalStructure | PDF::eCopyNamedDestinations;
    unsigned flags = 0;
    if (options->m_copyLogicalStructure) flags |= PDF::eCopyLogicalStructure;
    if (options->m_namedDestinations == 1) flags |= PDF::eCopyNamedDestinations;
    return flags;
}

}  // namespace

QLX_EXPORT TQlxPdfNav_OutlineItem* QlxPdfNav_OutlineItem_Copy(TQlxPdf_Document* document,
                                                              TQlxPdfNav_OutlineItem* item,
                                                              TQlxPdfNav_OutlineCopyOptions* options) {
    return Barrier([&]() -> TQlxPdfNav_OutlineItem* {
        ZAZ::CLastErrorSetter lastError;
        // The source item must belong to an opened document, because the copy reads from that
        // input document. Item and target document are different handles here, so no check for a
        // common core document is made.
        if (!IsUsableHandle(document) || !IsUsableHandle(item) ||
            item->m_pDocument->GetInputDocument() == nullptr)
            return Fail<TQlxPdfNav_OutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::GTL::CInputDocument* input = item->m_pDocument->GetInputDocument();
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output == nullptr)
            return Fail<TQlxPdfNav_OutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
        // Outline items already brought along by copied pages exclude explicit copies into the
        // same output document, so this is refused before anything is changed.
        if (output->OutlinesCopiedWithPages())
            return Fail<TQlxPdfNav_OutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT,
                                                 kImplicitlyCopied.units);
        // The compliance of the input is merged into the output before the copy; when that is not
        // possible, the call ends with nothing copied.
        if (!output->MergeCompliance(input))
            return Fail<TQlxPdfNav_OutlineItem*>(lastError, QLX_ERROR_CONFORMANCE);
        // Options of another type count as none; a usable one is read directly.
        const TQlxPdfNav_OutlineCopyOptions* settings = IsUsableHandle(options) ? options : nullptr;
        const ZAZ::CObjectPtr<PDF::COutlineItem> copy =
            output->CopyOutlineItem(input, item->m_pItem, CopyFlags(settings));
        // A null copy is reported as an input/output failure. A copy that succeeds is, like a
        // newly created item, still to be added to a list.
        if (copy == nullptr) return Fail<TQlxPdfNav_OutlineItem*>(lastError, QLX_ERROR_IO);
        return Handed(new TQlxPdfNav_OutlineItem(document, copy.Get()));
    });
}

namespace {

// The item of a usable handle that may be modified; null with the failure
// stored.
PDF::COutlineItem* Writable(TQlxPdfNav_OutlineItem* item, ZAZ::CLastErrorSetter& lastError) {
    // An unusable handle and a read-only document give different codes: illegal state from Usable,
    // and not supported with the read-only text here. The pointer returned is borrowed from the
    // handle.
    if (Usable(item, lastError) == nullptr) return nullptr;
    if (item->m_pDocument->GetOutputDocument() == nullptr)
        return Fail<PDF::COutlineItem*>(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
    return item->m_pItem.Get();
}

// Read access works for opened documents and output documents alike. On an unusable handle the
// result is R(), which means false or 0, so only the last error tells it from a genuine false or
// an empty result.
template <class R, class Read>
R ReadItem(TQlxPdfNav_OutlineItem* item, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (Usable(item, lastError) == nullptr) return R();
    return read(*item->m_pItem);
}

// Counterpart of ReadItem for changes. The change runs only once the handle and the document have
// passed the checks, and true means that it was applied.
template <class Change>
bool ChangeItem(TQlxPdfNav_OutlineItem* item, Change&& change) {
    ZAZ::CLastErrorSetter lastError;
    PDF::COutlineItem* writable = Writable(item, lastError);
    if (writable == nullptr) return false;
    change(*writable);
    return true;
}

// The title, never null: an unset title is empty.
const unsigned short* TitleOf(const PDF::COutlineItem& item) {
    // The empty text is static because its address is returned and has to outlive the function.
    static const unsigned short kEmpty[] = {0};
    return item.GetTitle() != nullptr ? item.GetTitle() : kEmpty;
}

// The other flags stay as they are.
bool SetStyleFlag(TQlxPdfNav_OutlineItem* item, int flag, bool value) {
    // Clears the flag first and then sets it if wanted. With style 1 (italic), turning bold on
    // gives (1 & ~2) | 2 = 3; turning italic off afterwards gives (3 & ~1) | 0 = 2, so bold
    // remains.
    const int on = value ? flag : 0;
    return ChangeItem(item, [&](PDF::COutlineItem& i) { i.SetTextStyle((i.GetTextStyle() & ~flag) | on); });
}

}  // namespace

QLX_EXPORT size_t QlxPdfNav_OutlineItem_GetTitleW(TQlxPdfNav_OutlineItem* item, unsigned short* buffer,
                                                  size_t size) {
    return Barrier([&]() -> size_t {
        // An item without a title reaches the writer as an empty text, so an untitled item is no
        // failure.
        return ReadItem<size_t>(
            item, [&](const PDF::COutlineItem& i) { return WriteTextW(TitleOf(i), buffer, size); });
    });
}

QLX_EXPORT size_t QlxPdfNav_OutlineItem_GetTitleA(TQlxPdfNav_OutlineItem* item, char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        return ReadItem<size_t>(
            item, [&](const PDF::COutlineItem& i) { return WriteTextA(TitleOf(i), buffer, size); });
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineItem_SetTitleW(TQlxPdfNav_OutlineItem* item, const unsigned short* title) {
    return Barrier([&]() -> bool {
        static const unsigned short kEmpty[] = {0};
        // A null title sets an empty one instead of being refused. The text is built outside the
        // lambda and captured by reference, which is fine because ChangeItem runs the lambda
        // before it returns.
        const PDF::CTextString text(title != nullptr ? title : kEmpty);
        return ChangeItem(item, [&](PDF::COutlineItem& i) { i.SetTitle(text); });
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineItem_SetTitleA(TQlxPdfNav_OutlineItem* item, const char* title) {
    return Barrier([&]() -> bool { return QlxPdfNav_OutlineItem_SetTitleW(item, CWideArgument(title)); });
}

QLX_EXPORT bool QlxPdfNav_OutlineItem_GetBold(TQlxPdfNav_OutlineItem* item) {
    return Barrier([&]() -> bool {
        return ReadItem<bool>(item,
                              [](const PDF::COutlineItem& i) { return (i.GetTextStyle() & kBold) != 0; });
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineItem_SetBold(TQlxPdfNav_OutlineItem* item, bool bold) {
    return Barrier([&]() -> bool { return SetStyleFlag(item, kBold, bold); });
}

QLX_EXPORT bool QlxPdfNav_OutlineItem_GetItalic(TQlxPdfNav_OutlineItem* item) {
    return Barrier([&]() -> bool {
        return ReadItem<bool>(item,
                              [](const PDF::COutlineItem& i) { return (i.GetTextStyle() & kItalic) != 0; });
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineItem_SetItalic(TQlxPdfNav_OutlineItem* item, bool italic) {
    return Barrier([&]() -> bool { return SetStyleFlag(item, kItalic, italic); });
}

QLX_EXPORT bool QlxPdfNav_OutlineItem_IsOpen(TQlxPdfNav_OutlineItem* item) {
    return Barrier([&]() -> bool {
        return ReadItem<bool>(item, [](const PDF::COutlineItem& i) { return i.IsOpen(); });
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineItem_SetIsOpen(TQlxPdfNav_OutlineItem* item, bool open) {
    return Barrier(
        [&]() -> bool { return ChangeItem(item, [&](PDF::COutlineItem& i) { i.SetOpen(open); }); });
}

namespace {

// The D of a GoTo action, else Dest: the D of a remote or embedded go-to
// names a place in another file.
PDF::CObjectPtr DestinationOf(const PDF::COutlineItem& item) {
    // An item without an action uses its own destination entry. With an action, the type decides:
    // "GoTo" leads to a place in this document, while for others, such as "URI", the result is
    // empty and the item is reported as having no destination.
    const PDF::CAction& action = item.GetAction();
    if (action.IsEmpty()) return item.GetDestination();
    const char* type = action.GetType();
    return type != nullptr && std::strcmp(type, "GoTo") == 0 ? item.GetDestination() : PDF::CObjectPtr();
}

}  // namespace

QLX_EXPORT TQlxPdfNav_Destination* QlxPdfNav_OutlineItem_GetDestination(TQlxPdfNav_OutlineItem* item) {
    return Barrier([&]() -> TQlxPdfNav_Destination* {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(item, lastError) == nullptr) return nullptr;
        // Only items of opened documents can be asked for their destination; for an item of an
        // output document this is a failure, even right after a destination was set on it.
        if (item->m_pDocument->GetInputDocument() == nullptr)
            return Fail<TQlxPdfNav_Destination*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT,
                                                 kDestinationOfOutput.units);
        // Null with no stored failure means that the item has no destination in this document, or
        // one of an object type that is neither name, string nor array.
        return Handed(TQlxPdfNav_Destination::Create(item->m_pDocument, DestinationOf(*item->m_pItem)));
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineItem_SetDestination(TQlxPdfNav_OutlineItem* item,
                                                     TQlxPdfNav_Destination* destination) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        PDF::COutlineItem* writable = Writable(item, lastError);
        if (writable == nullptr) return false;
        // Null removes the destination. This is decided after the check for write access, so
        // clearing it in a read-only document still fails.
        if (destination == nullptr) {
            writable->SetDestination(PDF::CObjectPtr());
            return true;
        }
        if (!IsUsableHandle(destination)) return Fail<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // The core documents are compared, so a destination made through another handle of the
        // same document is accepted.
        if (CoreOf(destination->m_pDocument) != CoreOf(item->m_pDocument))
            return Fail<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kDestinationOfOtherDocument.units);
        writable->SetDestination(destination->GetObject());
        return true;
    });
}

QLX_EXPORT TQlxPdfNav_OutlineItemList* QlxPdfNav_OutlineItem_GetChildren(TQlxPdfNav_OutlineItem* item) {
    return Barrier([&]() -> TQlxPdfNav_OutlineItemList* {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(item, lastError) == nullptr) return nullptr;
        // An item is itself a node of the outline, so the same list type serves the root and the
        // children of an item. An item without children gives an empty list, not null.
        return Handed(new TQlxPdfNav_OutlineItemList(item->m_pDocument, item->m_pItem.Get()));
    });
}

// ---- Outline item lists -------------------------------------------------------------------

namespace {

// The node of a usable list that may be modified; null with the failure
// stored.
PDF::COutline* Writable(TQlxPdfNav_OutlineItemList* list, ZAZ::CLastErrorSetter& lastError) {
    // Overload for lists, with the same codes as the one for items. The root and the items are
    // both reached as PDF::COutline, which is the type that holds children.
    if (Usable(list, lastError) == nullptr) return nullptr;
    if (list->m_pDocument->GetOutputDocument() == nullptr)
        return Fail<PDF::COutline*>(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
    return list->m_pNode.Get();
}

bool IsIndexOf(PDF::COutline& node, int index) {
    // With 3 children the valid indexes are 0 to 2; an empty node has none. An index equal to the
    // size is refused as well, so appending is possible only through
    // QlxPdfNav_OutlineItemList_Add.
    return index >= 0 && index < node.GetChildren().GetSize();
}

// Whether node is item or lies in its subtree: the item would then hold
// itself. Walks up the holders, which the tree keeps finite.
bool IsWithin(const PDF::COutline* node, const PDF::COutlineItem* item) {
    // If A holds B and A is to be added to the list of B, the walk starts at B, goes up to A and
    // finds the match, so the caller refuses it. Without this the holders would form a ring and
    // this very loop would not end.
    for (; node != nullptr; node = node->GetHolder())
        if (node == item) return true;
    return false;
}

// The item that may join node's children; null with the failure stored.
PDF::COutlineItem* Joining(TQlxPdfNav_OutlineItemList& list, TQlxPdfNav_OutlineItem* item,
                           ZAZ::CLastErrorSetter& lastError) {
    // The checks only read, so a refused item and the list both stay as they were. Callers must
    // run them before they change the node.
    if (!IsUsableHandle(item)) return Fail<PDF::COutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (CoreOf(item->m_pDocument) != CoreOf(list.m_pDocument))
        return Fail<PDF::COutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kItemOfOtherDocument.units);
    PDF::COutlineItem* joining = item->m_pItem.Get();
    // An item can be in one place only. This also refuses an item that is already in the same
    // list, so moving it takes a removal first.
    if (joining->GetParent() != nullptr || joining->GetHolder() != nullptr)
        return Fail<PDF::COutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kAlreadyAdded.units);
    // An item that has no parent can still be the top of a detached tree in which this list lies,
    // which the test above does not detect.
    if (IsWithin(list.m_pNode.Get(), joining))
        return Fail<PDF::COutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kBelowItself.units);
    return joining;
}

}  // namespace

QLX_EXPORT int QlxPdfNav_OutlineItemList_GetCount(TQlxPdfNav_OutlineItemList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        // The result -1 marks an unusable handle, since 0 is the count of an empty list.
        if (Usable(list, lastError) == nullptr) return -1;
        return list->m_pNode->GetChildren().GetSize();
    });
}

QLX_EXPORT TQlxPdfNav_OutlineItem* QlxPdfNav_OutlineItemList_Get(TQlxPdfNav_OutlineItemList* list,
                                                                 int index) {
    return Barrier([&]() -> TQlxPdfNav_OutlineItem* {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(list, lastError) == nullptr) return nullptr;
        if (!IsIndexOf(*list->m_pNode, index))
            return Fail<TQlxPdfNav_OutlineItem*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        // Each call makes a new handle on the item held by the tree, so a change through one
        // handle shows through the others.
        return Handed(new TQlxPdfNav_OutlineItem(list->m_pDocument, list->m_pNode->GetChildren()[index]));
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineItemList_Add(TQlxPdfNav_OutlineItemList* list,
                                              TQlxPdfNav_OutlineItem* item) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        PDF::COutline* node = Writable(list, lastError);
        if (node == nullptr) return false;
        // List and item are both checked before the tree is touched, so a false result means that
        // nothing was added.
        PDF::COutlineItem* joining = Joining(*list, item, lastError);
        if (joining == nullptr) return false;
        node->AddChild(joining);
        return true;
    });
}

// Takes out the first child until none is left, which keeps index 0 valid in every round. The loop
// relies on DeleteChild making the list shorter by one each time; an empty list is a success.
QLX_EXPORT bool QlxPdfNav_OutlineItemList_Clear(TQlxPdfNav_OutlineItemList* list) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        PDF::COutline* node = Writable(list, lastError);
        if (node == nullptr) return false;
        while (node->GetChildren().GetSize() > 0) node->DeleteChild(0);
        return true;
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineItemList_Remove(TQlxPdfNav_OutlineItemList* list, int index) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        PDF::COutline* node = Writable(list, lastError);
        if (node == nullptr) return false;
        // The index is checked against the children at the time of the call, so an index
        // remembered from before another removal may name a different item or be refused.
        if (!IsIndexOf(*node, index))
            return Fail<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        node->DeleteChild(index);
        return true;
    });
}

// Replaces the item at an index that exists, so it cannot be used to append. The new item must not
// be in an outline yet, not even at the index that is being replaced.
QLX_EXPORT bool QlxPdfNav_OutlineItemList_Set(TQlxPdfNav_OutlineItemList* list, int index,
                                              TQlxPdfNav_OutlineItem* item) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        PDF::COutline* node = Writable(list, lastError);
        if (node == nullptr) return false;
        if (!IsIndexOf(*node, index))
            return Fail<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        // This must come before the deletion: if the new item is refused, the old one has to be
        // still in its place.
        PDF::COutlineItem* joining = Joining(*list, item, lastError);
        if (joining == nullptr) return false;
        // For the children A, B, C, index 1 and a new item X, the deletion leaves A, C and the
        // insertion gives A, X, C, so the other items keep their indexes. At the last index, here
        // 2, the insertion happens at the end of the shortened list, so InsertChild has to accept
        // an index equal to the size.
        node->DeleteChild(index);
        node->InsertChild(index, joining);
        return true;
    });
}

// ---- Outline copy options -----------------------------------------------------------------

QLX_EXPORT TQlxPdfNav_OutlineCopyOptions* QlxPdfNav_OutlineCopyOptions_New(void) {
    return Barrier([&]() -> TQlxPdfNav_OutlineCopyOptions* {
        ZAZ::CLastErrorSetter lastError;
        // The options belong to no document, so the same handle can be used for copies into
        // several of them.
        return Handed(new TQlxPdfNav_OutlineCopyOptions());
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineCopyOptions_GetCopyLogicalStructure(TQlxPdfNav_OutlineCopyOptions* options) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        // The result is false both for a switch that is off and for an unusable handle; the last
        // error separates the two.
        return Usable(options, lastError) != nullptr && options->m_copyLogicalStructure;
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineCopyOptions_SetCopyLogicalStructure(TQlxPdfNav_OutlineCopyOptions* options,
                                                                     bool copy) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(options, lastError) == nullptr) return false;
        // Options are read when a copy is made, so a change affects later copies and not the ones
        // already done.
        options->m_copyLogicalStructure = copy;
        return true;
    });
}

QLX_EXPORT TQlxPdf_NamedDestinationCopyStrategy
QlxPdfNav_OutlineCopyOptions_GetNamedDestinations(TQlxPdfNav_OutlineCopyOptions* options) {
    return Barrier([&]() -> TQlxPdf_NamedDestinationCopyStrategy {
        ZAZ::CLastErrorSetter lastError;
        // An unusable handle reads as strategy 0, to be told from a stored 0 by the last error.
        return Usable(options, lastError) != nullptr ? options->m_namedDestinations : 0;
    });
}

QLX_EXPORT bool QlxPdfNav_OutlineCopyOptions_SetNamedDestinations(
    TQlxPdfNav_OutlineCopyOptions* options, TQlxPdf_NamedDestinationCopyStrategy strategy) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (Usable(options, lastError) == nullptr) return false;
        // The value is stored as given. Its meaning is applied in CopyFlags, where 1 requests the
        // copying of named destinations and other values leave the flag unset.
        options->m_namedDestinations = strategy;
        return true;
    });
}
