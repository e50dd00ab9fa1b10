// The annotation kinds a C host creates and reads: sticky notes, file
// attachments, stamps, free text, drawing and text-markup annotations.
// Creation makes the annotation in the output document through the
// assembly layer, on no page; the checks here come first, in the order the
// interface promises, so that each refusal has its own code.
#include <cmath>
#include <optional>

#include "calvorin_gantrel_annotations.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_filereference.h"
#include "calvorin_gantrel_groups.h"
#include "calvorin_gantrel_paints.h"
#include "calvorin_gantrel_paths.h"
#include "calvorin_gantrel_strokes.h"
#include "calvorin_gantrel_text.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/gtl/gtlpaint.h"

namespace {

// The texts of refusals that have their own wording. The checks below return a pointer to the
// units of one of these inside a CRefusal, which outlives the check itself, so they need static
// storage and cannot become locals of a check.
constexpr CWideLiteral kPaintOfOther("The paint object belongs to a different document.");
constexpr CWideLiteral kStrokeOfOther("The stroke object belongs to a different document.");
constexpr CWideLiteral kFillOfOther("The fill object belongs to a different document.");
constexpr CWideLiteral kFileOfOther("The file reference object belongs to a different document.");
constexpr CWideLiteral kNeitherFillNorStroke("Either a fill or a stroke parameter must be provided.");
constexpr CWideLiteral kMultipleSubpaths("The path must not contain multiple sub-paths.");
constexpr CWideLiteral kMustNotBeClosed("The path must not be closed.");
constexpr CWideLiteral kMustBeClosed("The path must be closed.");

// Poly-lines and polygons came with PDF 1.5.
constexpr ZAZ::CMajorMinorVersion kPolyVersion(1, 5);
// Transparency groups came with PDF 1.4.
constexpr int kTransparencyMinor = 4;

using PDF::GTL::COutputDocument;

// Takes the reference that the host will own on a returned handle. GetMarkupArea shows why it
// matters: there a smart pointer also holds the list and lets go of it when the lambda ends, and
// this reference keeps the list alive for the host. The handle is dereferenced, so it must not be
// null.
template <class H>
H* Handed(H* handle) {
    handle->OnAddRef();
    return handle;
}

// Sets the last error and returns R(), so that a failing check is one return statement: null for a
// pointer, false for bool, 0 for int32_t and 0.0 for double. For the numeric reads 0 can also be a
// real answer, such as the Graph icon, and then the error code alone tells a failure from a
// result.
template <class R = void*>
R Refuse(ZAZ::CLastErrorSetter& lastError, TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    lastError = new CAPIError(code, text);
    return R();
}

// A refusal found by a check: the code and its text, if any.
struct CRefusal {
    TQlx_ErrorCode code;
    const unsigned short* text = nullptr;
};
using TCheck = std::optional<CRefusal>;

// Non-finite numbers would reach the file as 0 or the largest float, which
// readers refuse, so no geometry that holds one is taken.
bool Finite(const TQlxGeomReal_Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
// Tests the sides, not the extents. Left -1e308 and right 1e308 both pass, though their difference
// overflows to infinity, so code that subtracts sides has to test its result again, as
// CustomStamp_Create does.
bool Finite(const TQlxGeomReal_Rectangle& r) {
    return std::isfinite(r.left) && std::isfinite(r.bottom) && std::isfinite(r.right) && std::isfinite(r.top);
}
bool Finite(const ZAZ::CPoint& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
bool Finite(const ZAZ::CQuadPoints& q) {
    return Finite(q.p1) && Finite(q.p2) && Finite(q.p3) && Finite(q.p4);
}
// An empty path passes, as the loop does not run; whether a kind may be empty is decided in
// PathRefusal. m_nCount must match the number of points stored.
bool Finite(const PDF::CPath& path) {
    for (int index = 0; index < path.m_nCount; ++index)
        if (!Finite(path.m_pPoints[index])) return false;
    return true;
}
// Looks at the line width and each dash length. A solid line has no dashes and passes on its width
// alone. Drawable calls this for a border after asking whether an annotation can use the stroke.
bool Finite(const DOC::CStrokeParams& stroke) {
    if (!std::isfinite(stroke.m_shape.m_dLineWidth)) return false;
    for (const double dash : stroke.m_shape.m_dashArray)
        if (!std::isfinite(dash)) return false;
    return true;
}

// The output document of a usable document handle: the invalid code
// (which the creations differ in) or 3 "The document is not writable.".
COutputDocument* Writable(TQlxPdf_Document* document, TQlx_ErrorCode invalid,
                          ZAZ::CLastErrorSetter& lastError) {
    // The handle is tested before it is dereferenced for its output document. Sticky notes, text
    // stamps, free text and text markup pass the illegal state code here; file attachments, custom
    // stamps and the drawing annotations pass the illegal argument code. On null the error is
    // already set, so callers return null at once without another Refuse, which would replace it.
    if (!IsUsableHandle(document)) return Refuse<COutputDocument*>(lastError, invalid);
    COutputDocument* output = document->GetOutputDocument();
    // A usable handle without an output document is one opened for reading. This case has the same
    // code and text for each creation, whatever the caller passed as invalid.
    if (output == nullptr)
        return Refuse<COutputDocument*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
    return output;
}

// A paint, stroke or fill argument of the document: code 3 when it is not
// usable, with the text of its kind when it is another document's.
template <class H>
TCheck ArgumentOf(H* handle, const TQlxPdf_Document* document, const unsigned short* otherText) {
    // Usability comes first because the next test reads a member of the handle. The result is
    // empty when the argument is accepted, so a caller's "if (const TCheck refusal = ...)" enters
    // its branch on failure, not on success.
    if (!IsUsableHandle(handle)) return CRefusal{QLX_ERROR_ILLEGAL_ARGUMENT};
    // Ownership is decided by comparing the addresses of the document handles. A null document
    // turns the comparison off, which the free text creation uses for its stroke.
    if (document != nullptr && handle->m_pDocument != document)
        return CRefusal{QLX_ERROR_ILLEGAL_ARGUMENT, otherText};
    return std::nullopt;
}

// The same for an argument that may be null.
template <class H>
TCheck OptionalArgumentOf(H* handle, const TQlxPdf_Document* document, const unsigned short* otherText) {
    // A null handle is accepted and gives no refusal, so a caller that needs at least one of two
    // arguments has to test for that itself, as StrokeAndFill does.
    return handle != nullptr ? ArgumentOf(handle, document, otherText) : std::nullopt;
}

// Makes a paint of the assembly layer from the one in the handle; null becomes an empty optional,
// which Pointer turns back into a null pointer for the factory. It dereferences the handle without
// testing it, so the usability check has to come before.
std::optional<PDF::GTL::CPaint> PaintOf(const TQlxPdfContent_Paint* paint) {
    if (paint == nullptr) return std::nullopt;
    return PDF::GTL::CPaint(paint->m_paint);
}

// The stroke's counterpart of PaintOf, with the same precondition. Drawable works on this result,
// which is why the test of the stroke's width and dashes follows the conversion instead of
// standing with the handle checks.
std::optional<PDF::GTL::CStrokeParams> StrokeOf(const TQlxPdfContent_Stroke* stroke) {
    if (stroke == nullptr) return std::nullopt;
    return PDF::GTL::CStrokeParams(stroke->m_params);
}

// The pointer leads into the optional itself and is valid only as long as that lives. The
// parameter is a non-const reference, so a temporary such as PaintOf(paint) does not compile here;
// callers keep the optional in a local until the factory has returned.
template <class T>
T* Pointer(std::optional<T>& value) {
    return value ? &*value : nullptr;
}

// The handle of a created annotation, or code 3 when the assembly layer
// refused it (a paint or stroke it cannot show).
template <class H, class A>
H* Created(TQlxPdf_Document* document, const ZAZ::CObjectPtr<A>& annotation,
           ZAZ::CLastErrorSetter& lastError) {
    // Callers pass the factory's result straight in, so a refusal by the assembly layer is turned
    // into an error here and not at each call.
    if (annotation == nullptr) return Refuse<H*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return Handed(new H(document, annotation.Get()));
}

ZAZ::CPoint PointOf(const TQlxGeomReal_Point& p) {
    return {p.x, p.y};
}

// The sides go over in the order left, bottom, right, top and are not sorted here.
// CustomStamp_Create normalizes the result itself; free text, rectangles and ellipses hand it to
// the factory as it comes.
PDF::CRect RectOf(const TQlxGeomReal_Rectangle& r) {
    return PDF::CRect(r.left, r.bottom, r.right, r.top);
}

// The value read from a usable handle of the export's kind, else R() with
// code 2.
template <class R, class H, class Read>
R ReadKind(H* handle, Read&& read) {
    // The setter made here is also the one that read receives, so a read that can fail reports
    // through the same object. read runs only for a usable handle and gets it by reference, so it
    // need not test the handle again.
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(handle)) return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return read(*handle, lastError);
}

// The cast is unchecked: A must be the class of the annotation that H wraps, and each call names
// that pair by hand. The compiler accepts a wrong pair of related classes, and reading through it
// is undefined behaviour, so a new getter must take over the pair its creation uses.
template <class A, class H>
A& AnnotationOf(H& handle) {
    return static_cast<A&>(*handle.m_pAnnotation);
}

}  // namespace

// ---- Sticky notes -------------------------------------------------------------------------

// The paint is not compared with the document: a note takes only its
// colour values.
QLX_EXPORT TQlxPdfAnnots_StickyNote* QlxPdfAnnots_StickyNote_CreateW(TQlxPdf_Document* document,
                                                                     const TQlxGeomReal_Point* position,
                                                                     const unsigned short* text,
                                                                     TQlxPdfContent_Paint* paint) {
    return Barrier([&]() -> TQlxPdfAnnots_StickyNote* {
        using R = TQlxPdfAnnots_StickyNote*;
        ZAZ::CLastErrorSetter lastError;
        // The arguments are checked in the order document, position, paint, and the first that
        // fails decides the code. The text is not checked: it goes to the factory as given, null
        // included.
        COutputDocument* output = Writable(document, QLX_ERROR_ILLEGAL_STATE, lastError);
        if (output == nullptr) return nullptr;
        if (position == nullptr || !Finite(*position))
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (!IsUsableHandle(paint)) return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        std::optional<PDF::GTL::CPaint> colour = PaintOf(paint);
        return Created<TQlxPdfAnnots_StickyNote>(
            document, output->CreateTextAnnotation(PointOf(*position), text, Pointer(colour)), lastError);
    });
}

QLX_EXPORT TQlxPdfAnnots_StickyNote* QlxPdfAnnots_StickyNote_CreateA(TQlxPdf_Document* document,
                                                                     const TQlxGeomReal_Point* position,
                                                                     const char* text,
                                                                     TQlxPdfContent_Paint* paint) {
    return Barrier([&]() -> TQlxPdfAnnots_StickyNote* {
        // The converted text is a temporary that lives until the end of this full expression, thus
        // until the wide version has returned. Keeping its pointer in a variable first would leave
        // it dangling.
        return QlxPdfAnnots_StickyNote_CreateW(document, position, CWideArgument(text), paint);
    });
}

// ---- File attachments ---------------------------------------------------------------------

QLX_EXPORT TQlxPdfAnnots_FileAttachment* QlxPdfAnnots_FileAttachment_Create(
    TQlxPdf_Document* document, const TQlxGeomReal_Point* position, TQlxPdf_FileReference* file,
    TQlxPdfContent_Paint* paint) {
    return Barrier([&]() -> TQlxPdfAnnots_FileAttachment* {
        using R = TQlxPdfAnnots_FileAttachment*;
        ZAZ::CLastErrorSetter lastError;
        COutputDocument* output = Writable(document, QLX_ERROR_ILLEGAL_ARGUMENT, lastError);
        if (output == nullptr) return nullptr;
        if (position == nullptr || !Finite(*position))
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // The file must belong to this very document, because the annotation will refer to it.
        // This also has to precede the test for earlier use below, which reads the file through
        // the handle.
        if (const TCheck refusal = ArgumentOf(file, document, kFileOfOther.units))
            return Refuse<R>(lastError, refusal->code, refusal->text);
        // A paint of another document is accepted here, as for a sticky note: the handle is asked
        // for usability and not for its document.
        if (!IsUsableHandle(paint)) return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // One file specification serves one annotation only, and a file added to
        // a list of the document is no annotation's.
        if (file->m_pFile->GetUsedInAnnot() || file->m_pFile->GetIdentifier().GetLength() != 0)
            return Refuse<R>(lastError, QLX_ERROR_EXISTS);
        std::optional<PDF::GTL::CPaint> colour = PaintOf(paint);
        return Created<TQlxPdfAnnots_FileAttachment>(
            document,
            output->CreateFileAttachmentAnnotation(PointOf(*position), file->m_pFile.Get(), Pointer(colour)),
            lastError);
    });
}

QLX_EXPORT TQlxPdf_FileReference* QlxPdfAnnots_FileAttachment_GetAttachedFile(
    TQlxPdfAnnots_FileAttachment* annotation) {
    return Barrier([&]() -> TQlxPdf_FileReference* {
        using R = TQlxPdf_FileReference*;
        return ReadKind<R>(
            annotation, [](TQlxPdfAnnots_FileAttachment& handle, ZAZ::CLastErrorSetter& lastError) {
                const PDF::CObjectPtr& fileSpec =
                    AnnotationOf<PDF::CFileAttachmentAnnotation>(handle).GetAttachedFile();
                // The file is read anew from the annotation's file specification, so two calls
                // give the host two separate handles. The smart pointer frees the object when
                // loading fails.
                const ZAZ::CObjectPtr<PDF::CEmbeddedFile> file(new PDF::CEmbeddedFile());
                // The null test has to stand first: an annotation without a file specification is
                // reported as corrupt and Load is not called for it.
                if (fileSpec == nullptr || !file->Load(fileSpec.Get(), handle.m_pDocument->GetDocument()))
                    return Refuse<R>(lastError, QLX_ERROR_CORRUPT);
                // The new handle belongs to the same document handle as the annotation, so it
                // passes the ownership test of ArgumentOf for that document.
                return Handed(new TQlxPdf_FileReference(handle.m_pDocument, file.Get()));
            });
    });
}

QLX_EXPORT TQlxPdfAnnots_FileAttachmentIcon
QlxPdfAnnots_FileAttachment_GetIcon(TQlxPdfAnnots_FileAttachment* annotation) {
    return Barrier([&]() -> TQlxPdfAnnots_FileAttachmentIcon {
        return ReadKind<int32_t>(
            annotation, [](TQlxPdfAnnots_FileAttachment& handle, ZAZ::CLastErrorSetter&) {
                const PDF::CName& name = AnnotationOf<PDF::CFileAttachmentAnnotation>(handle).GetIconName();
                // These numbers are the interface's icon values and reach the host as they are, so
                // they must not be renumbered. The 0 for Graph equals the value returned for an
                // unusable handle; there the error code is set.
                if (name == "Graph") return 0;
                // PushPin is the icon the PDF standard assumes when an annotation names none, so
                // an empty name and the written name give the same 1.
                if (name.ToStringView().empty() || name == "PushPin") return 1;
                if (name == "Paperclip") return 2;
                if (name == "Tag") return 3;
                // A name outside the four is legal in a file and is no failure: it yields 127 and
                // sets no error.
                return 127;
            });
    });
}

// ---- Stamps -------------------------------------------------------------------------------

QLX_EXPORT TQlxPdfAnnots_StampAnnotationType QlxPdfAnnots_Stamp_GetType(TQlxPdfAnnots_Stamp* stamp) {
    return Barrier([&]() -> TQlxPdfAnnots_StampAnnotationType {
        // The type is asked of the handle, which knows its own kind, so the annotation need not be
        // cast to a stamp class here.
        return ReadKind<int32_t>(stamp, [](TQlxPdfAnnots_Stamp& handle, ZAZ::CLastErrorSetter&) {
            return handle.GetStampAnnotationType();
        });
    });
}

namespace {

// The type is a plain number from the host, and this test has to come before it is cast to the
// enumeration. The range is half open: 0 is the first accepted value, and kPredefinedStamps itself
// is already refused.
bool IsPredefined(TQlxPdfAnnots_TextStampType type) {
    return type >= 0 && type < PDF::CStampAnnotation::kPredefinedStamps;
}

// The stamp with its checks; a text, when given, must not be empty and
// becomes the stamp's contents, the drawn text staying the type's.
TQlxPdfAnnots_TextStamp* CreateTextStamp(TQlxPdf_Document* document, const TQlxGeomReal_Point* position,
                                         const double* height, TQlxPdfAnnots_TextStampType type,
                                         const unsigned short* const* text) {
    using R = TQlxPdfAnnots_TextStamp*;
    // The text comes as a pointer to the caller's pointer, to tell three cases apart. A null outer
    // pointer means the export has no text argument; an outer pointer to null means the host
    // passed null, which is refused; otherwise it leads to the host's string.
    ZAZ::CLastErrorSetter lastError;
    COutputDocument* output = Writable(document, QLX_ERROR_ILLEGAL_STATE, lastError);
    if (output == nullptr) return nullptr;
    // A null height is allowed and is handed to the factory as null. A given height is tested for
    // being finite only; zero and negative values go on to the factory.
    if (position == nullptr || !Finite(*position) || (height != nullptr && !std::isfinite(*height)))
        return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (!IsPredefined(type)) return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    // The inner pointer is tested before its first unit is read. A string that starts with its
    // terminator counts as empty and is refused like null.
    if (text != nullptr && (*text == nullptr || (*text)[0] == 0))
        return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    // The cast relies on the interface's stamp types having the same numbers as TPredefinedName.
    // QlxPdfAnnots_TextStamp_GetTextType relies on the same when it casts back, so renumbering
    // either side breaks both directions.
    const ZAZ::CObjectPtr<PDF::CStampAnnotation> stamp = output->CreateStampAnnotation(
        PointOf(*position), height, static_cast<PDF::CStampAnnotation::TPredefinedName>(type));
    // The contents are set only on a stamp that was made. A null stamp passes through to Created,
    // which reports it, so no separate refusal is needed here.
    if (stamp != nullptr && text != nullptr) stamp->SetContents(PDF::CTextString(*text));
    return Created<TQlxPdfAnnots_TextStamp>(document, stamp, lastError);
}

// Whether a custom stamp's appearance may be a transparency group: not
// for a conformance the document was created for that forbids it; a
// document created without one is raised to PDF 1.4 for it.
bool StampTransparency(COutputDocument& output) {
    // Works from the conformance that was requested at creation, not from the document's present
    // one. This is more than a query: with nothing requested it also raises the document's minimal
    // version, so it should be called only when a group is about to be made.
    const PDF::CCompliance& compliance = output.GetRequestedCompliance();
    if (compliance.IsUnset()) {
        output.SetMinimalVersion(1, kTransparencyMinor);
        return true;
    }
    // With a requested conformance the version stays as it is, and the appearance is made without
    // a transparency group where the conformance forbids one.
    return !ForbidsTransparency(compliance);
}

}  // namespace

QLX_EXPORT TQlxPdfAnnots_TextStamp* QlxPdfAnnots_TextStamp_Create(TQlxPdf_Document* document,
                                                                  const TQlxGeomReal_Point* position,
                                                                  const double* height,
                                                                  TQlxPdfAnnots_TextStampType type) {
    return Barrier([&]() -> TQlxPdfAnnots_TextStamp* {
        // The null says that this export has no text at all, so the contents are left as the
        // factory made them.
        return CreateTextStamp(document, position, height, type, nullptr);
    });
}

QLX_EXPORT TQlxPdfAnnots_TextStamp* QlxPdfAnnots_TextStamp_CreateRawW(TQlxPdf_Document* document,
                                                                      const TQlxGeomReal_Point* position,
                                                                      const double* height,
                                                                      TQlxPdfAnnots_TextStampType type,
                                                                      const unsigned short* text) {
    return Barrier([&]() -> TQlxPdfAnnots_TextStamp* {
        // Passes the address of the parameter, which is not null even when the text is. A null
        // text is therefore refused, where passing null itself would create the stamp without the
        // host's text.
        return CreateTextStamp(document, position, height, type, &text);
    });
}

QLX_EXPORT TQlxPdfAnnots_TextStamp* QlxPdfAnnots_TextStamp_CreateRawA(TQlxPdf_Document* document,
                                                                      const TQlxGeomReal_Point* position,
                                                                      const double* height,
                                                                      TQlxPdfAnnots_TextStampType type,
                                                                      const char* text) {
    return Barrier([&]() -> TQlxPdfAnnots_TextStamp* {
        return QlxPdfAnnots_TextStamp_CreateRawW(document, position, height, type, CWideArgument(text));
    });
}

QLX_EXPORT TQlxPdfAnnots_TextStampType QlxPdfAnnots_TextStamp_GetTextType(TQlxPdfAnnots_TextStamp* stamp) {
    return Barrier([&]() -> TQlxPdfAnnots_TextStampType {
        return ReadKind<int32_t>(stamp, [](TQlxPdfAnnots_TextStamp& handle, ZAZ::CLastErrorSetter&) {
            return static_cast<int32_t>(AnnotationOf<PDF::CStampAnnotation>(handle).GetPredefinedStampName());
        });
    });
}

QLX_EXPORT TQlxPdfAnnots_CustomStamp* QlxPdfAnnots_CustomStamp_Create(
    TQlxPdf_Document* document, const TQlxGeomReal_Rectangle* rectangle) {
    return Barrier([&]() -> TQlxPdfAnnots_CustomStamp* {
        using R = TQlxPdfAnnots_CustomStamp*;
        ZAZ::CLastErrorSetter lastError;
        COutputDocument* output = Writable(document, QLX_ERROR_ILLEGAL_ARGUMENT, lastError);
        if (output == nullptr) return nullptr;
        if (rectangle == nullptr || !Finite(*rectangle))
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // The box is the rectangle's extent as given, so that a host drawing
        // into it meets the width and height it passed; it must be a number too.
        const PDF::CRect box(0, 0, rectangle->right - rectangle->left, rectangle->top - rectangle->bottom);
        // Finite sides can still give an infinite extent: right 1e308 less left -1e308 overflows a
        // double. Left and bottom of the box are the constant 0, so the other two are enough to
        // test.
        if (!std::isfinite(box.right) || !std::isfinite(box.top))
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::CRect rect = RectOf(*rectangle);
        // Sides given in reverse, such as left 100 and right 40, are sorted for the annotation's
        // place. The box above was taken from the differences before this and is not affected.
        rect.Normalize();
        const ZAZ::CObjectPtr<PDF::CStampAnnotation> stamp = output->CreateCustomStampAnnotation(rect);
        // Stands before CreateGroup because its answer is an argument of that call, and because a
        // document without a requested conformance must be raised to the version that has
        // transparency groups before one is made in it.
        const bool transparency = StampTransparency(*output);
        ZAZ::CObjectPtr<PDF::GTL::CGroup> group = output->CreateGroup(box, transparency, false);
        // Failure here has the input/output code, unlike the illegal argument code of Created. The
        // handle also needs the group as a third argument, so this creation does not go through
        // Created.
        if (stamp == nullptr || group == nullptr) return Refuse<R>(lastError, QLX_ERROR_IO);
        // The group moves into the handle, where QlxPdfAnnots_CustomStamp_GetAppearance finds it
        // for the host to draw into.
        return Handed(new TQlxPdfAnnots_CustomStamp(document, stamp.Get(), std::move(group)));
    });
}

// A stamp read without appearance has no group: null with code 0.
QLX_EXPORT TQlxPdfContent_Group* QlxPdfAnnots_CustomStamp_GetAppearance(TQlxPdfAnnots_CustomStamp* stamp) {
    return Barrier([&]() -> TQlxPdfContent_Group* {
        using R = TQlxPdfContent_Group*;
        return ReadKind<R>(stamp, [](TQlxPdfAnnots_CustomStamp& handle, ZAZ::CLastErrorSetter&) -> R {
            if (handle.m_pGroup == nullptr) return nullptr;
            // Each call makes a new group handle, but they share the one group the stamp holds, so
            // content drawn through any of them goes to the same appearance.
            return Handed(new TQlxPdfContent_Group(handle.m_pDocument, handle.m_pGroup));
        });
    });
}

// ---- Free text ----------------------------------------------------------------------------

namespace {

// A stroke an annotation border can draw, with finite width and dashes.
bool Drawable(const std::optional<PDF::GTL::CStrokeParams>& stroke) {
    // No stroke at all is drawable: the annotation then has no border from the host. The empty
    // case must be tested first, as the other two tests read the stroke.
    return !stroke || (stroke->IsUsableForAnnotation() && Finite(*stroke));
}

}  // namespace

// Paint and stroke may be null; a given one must be a usable handle, which
// keeps a stale pointer from being read.
QLX_EXPORT TQlxPdfAnnots_FreeText* QlxPdfAnnots_FreeText_CreateW(TQlxPdf_Document* document,
                                                                 const TQlxGeomReal_Rectangle* rectangle,
                                                                 const unsigned short* text,
                                                                 TQlxPdfContent_Paint* paint,
                                                                 TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> TQlxPdfAnnots_FreeText* {
        using R = TQlxPdfAnnots_FreeText*;
        ZAZ::CLastErrorSetter lastError;
        COutputDocument* output = Writable(document, QLX_ERROR_ILLEGAL_STATE, lastError);
        if (output == nullptr) return nullptr;
        // The paint is checked before the rectangle and the stroke after it, so a call with
        // several bad arguments reports the paint. Changing the order changes the codes and texts
        // that hosts see.
        if (const TCheck refusal = OptionalArgumentOf(paint, document, kPaintOfOther.units))
            return Refuse<R>(lastError, refusal->code, refusal->text);
        if (rectangle == nullptr || !Finite(*rectangle))
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // The null document leaves out the ownership test, so a stroke of another document is
        // accepted here. The drawing annotations pass their document and refuse such a stroke.
        if (const TCheck refusal = OptionalArgumentOf(stroke, nullptr, nullptr))
            return Refuse<R>(lastError, refusal->code, refusal->text);
        std::optional<PDF::GTL::CPaint> colour = PaintOf(paint);
        std::optional<PDF::GTL::CStrokeParams> border = StrokeOf(stroke);
        if (!Drawable(border)) return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        // The text goes to the factory unchecked, null included, and so do sides in reverse order,
        // since RectOf does not sort them.
        return Created<TQlxPdfAnnots_FreeText>(
            document,
            output->CreateFreeTextAnnotation(RectOf(*rectangle), text, Pointer(colour), Pointer(border)),
            lastError);
    });
}

QLX_EXPORT TQlxPdfAnnots_FreeText* QlxPdfAnnots_FreeText_CreateA(TQlxPdf_Document* document,
                                                                 const TQlxGeomReal_Rectangle* rectangle,
                                                                 const char* text,
                                                                 TQlxPdfContent_Paint* paint,
                                                                 TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> TQlxPdfAnnots_FreeText* {
        return QlxPdfAnnots_FreeText_CreateW(document, rectangle, CWideArgument(text), paint, stroke);
    });
}

QLX_EXPORT double QlxPdfAnnots_FreeText_GetFontSize(TQlxPdfAnnots_FreeText* annotation) {
    return Barrier([&]() -> double {
        // Reading asks for no output document, so it also works where the document was opened for
        // reading. SetFontSize accepts 0 as a size, so a returned 0 is a failure only if the error
        // code says so.
        return ReadKind<double>(annotation, [](TQlxPdfAnnots_FreeText& handle, ZAZ::CLastErrorSetter&) {
            return AnnotationOf<PDF::CFreeTextAnnotation>(handle).GetFontSize();
        });
    });
}

QLX_EXPORT bool QlxPdfAnnots_FreeText_SetFontSize(TQlxPdfAnnots_FreeText* annotation, double size) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(annotation)) return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // A document that is not writable gives the not supported code here, where Writable gives
        // illegal argument to the creations; hence the test is written out instead of calling
        // Writable.
        if (annotation->m_pDocument->GetOutputDocument() == nullptr)
            return Refuse<bool>(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        // The negated comparison catches NaN along with negative sizes, because a comparison with
        // NaN is false; "size < 0" would let NaN through that half. Infinity passes the first half
        // and is caught by the second. Zero is accepted.
        if (!(size >= 0) || !std::isfinite(size)) return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        auto& freeText = AnnotationOf<PDF::CFreeTextAnnotation>(*annotation);
        // An annotation on a page of the output was stored when it was added: it
        // is stored again, so that the new size reaches its dictionary. A page is
        // kept locked in memory until it is appended; after that its annotations
        // are in the file, and a new size would not reach it.
        PDF::CDocument* output = annotation->m_pDocument->GetOutputDocument();
        // The page counts only if the annotation belongs to the output document. For one read from
        // an input document, and for one not yet on a page, this is null, and the new size is set
        // without storing.
        PDF::CPage_new* page = freeText.GetDocument() == output ? freeText.GetPage() : nullptr;
        // This refusal has to stand before SetFontSize, so that a refused call leaves the
        // annotation with its old size. A page that has no object yet is not refused.
        if (page != nullptr && page->GetObject() != nullptr && !page->GetObject()->IsLocked())
            return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        freeText.SetFontSize(size);
        // Storing follows the change because it writes the annotation's present values; the other
        // way round the old size would be written again.
        if (page != nullptr) freeText.Store(output);
        return true;
    });
}

QLX_EXPORT TQlxPdfForms_TextAlignment QlxPdfAnnots_FreeText_GetAlignment(TQlxPdfAnnots_FreeText* annotation) {
    return Barrier([&]() -> TQlxPdfForms_TextAlignment {
        return ReadKind<int32_t>(annotation, [](TQlxPdfAnnots_FreeText& handle, ZAZ::CLastErrorSetter&) {
            // The quadding number is passed on unchanged. In PDF, 0 is left-justified, 1 centred
            // and 2 right-justified.
            return static_cast<int32_t>(AnnotationOf<PDF::CFreeTextAnnotation>(handle).GetQuadding());
        });
    });
}

// ---- Drawing annotations --------------------------------------------------------------------

QLX_EXPORT TQlxPdfAnnots_DrawingAnnotationType
QlxPdfAnnots_DrawingAnnotation_GetType(TQlxPdfAnnots_DrawingAnnotation* annotation) {
    return Barrier([&]() -> TQlxPdfAnnots_DrawingAnnotationType {
        return ReadKind<int32_t>(annotation,
                                 [](TQlxPdfAnnots_DrawingAnnotation& handle, ZAZ::CLastErrorSetter&) {
                                     return handle.GetDrawingAnnotationType();
                                 });
    });
}

namespace {

// What a path must be for a kind of drawing annotation.
enum class TPathShape { eInk, ePolyLine, ePolygon };

// The first vertex that offends decides; moves inside the path are further
// vertices, not new sub-paths. Curves are refused with code 19 where the
// document's version has a way to carry them and with 3 where none has.
TCheck PathRefusal(const PDF::CPath& path, TPathShape shape, bool pdf20) {
    // For an empty path this is -1 and the loop does not run. Ink and poly-line then pass this
    // function, while a polygon is refused after the loop because it has no closing vertex.
    const int last = path.m_nCount - 1;
    for (int index = 0; index <= last; ++index) {
        // One byte holds the kind of the vertex and, as a separate bit, whether the sub-path
        // closes there. Each has to be masked out before it is compared.
        const unsigned char type = path.m_pTypes[index];
        if ((type & PDF::CPath::kKindMask) == PDF::CPath::kCurve)
            return CRefusal{pdf20 ? QLX_ERROR_UNSUPPORTED_FEATURE : QLX_ERROR_ILLEGAL_ARGUMENT};
        const bool closes = (type & PDF::CPath::kClose) != 0;
        // Ink may consist of several strokes, so a close is accepted at any of its vertices. What
        // it cannot take is a rectangle, which the next test finds whether or not the close bit is
        // set.
        if (shape == TPathShape::eInk) {
            if ((type & ~PDF::CPath::kClose) == PDF::CPath::kRectangle)
                return CRefusal{QLX_ERROR_ILLEGAL_ARGUMENT};
        } else if (closes && index != last) {
            // A close before the last vertex means that another sub-path follows. With five
            // vertices, a close at index 2 differs from the last index 4 and is refused here. As
            // this branch comes first, a poly-line closed midway gets this text and not the one
            // about being closed.
            return CRefusal{QLX_ERROR_ILLEGAL_ARGUMENT, kMultipleSubpaths.units};
        } else if (closes && shape == TPathShape::ePolyLine) {
            // Reached only for a close at the last vertex, which a polygon needs and a poly-line
            // must not have.
            return CRefusal{QLX_ERROR_ILLEGAL_ARGUMENT, kMustNotBeClosed.units};
        }
    }
    // The test for an empty path must stay on the left, as it keeps index -1 from being read.
    if (shape == TPathShape::ePolygon && (last < 0 || (path.m_pTypes[last] & PDF::CPath::kClose) == 0))
        return CRefusal{QLX_ERROR_ILLEGAL_ARGUMENT, kMustBeClosed.units};
    // Coordinates are looked at last, so a path that is both of the wrong shape and not finite is
    // refused for its shape, with the text that names it.
    if (!Finite(path)) return CRefusal{QLX_ERROR_ILLEGAL_ARGUMENT};
    return std::nullopt;
}

bool IsPdf20(COutputDocument& output) {
    // Asks for the document's present conformance, whereas AdmitPolyAnnotation and
    // StampTransparency judge by the one requested at creation.
    return output.GetCompliance().GetCode() == PDF::ePDF20;
}

// Poly-lines and polygons need PDF 1.5: refused for a conformance the
// document was created for that cannot have them, else the document is
// raised to it.
TCheck AdmitPolyAnnotation(COutputDocument& output) {
    const PDF::CCompliance& compliance = output.GetRequestedCompliance();
    if (!compliance.IsUnset()) {
        // Three cases cannot have the annotation: PDF/A-1, which builds on PDF 1.4; a conformance
        // without a version of its own; and a version below 1.5. A requested PDF 1.4 is therefore
        // refused, while a requested PDF 1.7 goes on.
        const ZAZ::CMajorMinorVersion version = compliance.GetVersion();
        if ((compliance.IsPDFA() && compliance.GetPart() == 1) || version == ZAZ::CMajorMinorVersion() ||
            version < kPolyVersion)
            return CRefusal{QLX_ERROR_CONFORMANCE};
    }
    // Also reached with a requested conformance, but only after its version was found to be at
    // least 1.5, so the minimum asked for is already within it.
    output.SetMinimalVersion(kPolyVersion.m_nMajor, kPolyVersion.m_nMinor);
    return std::nullopt;
}

// A built path: code 3 for none and for one read from content.
const PDF::CPath* BuiltPath(TQlxPdfContent_Path* path) {
    // Usability is tested before the member is read. The returned pointer leads into the handle's
    // own path and is valid only while the handle is.
    if (!IsUsableHandle(path) || path->m_pExtracted != nullptr) return nullptr;
    return &path->m_path;
}

// The interior colour of an annotation as a new paint, code 16 for a
// colour of no device space.
template <class H, class A>
TQlxPdfContent_Paint* InteriorPaint(H* handle) {
    // H and A must be the matching pair that AnnotationOf asks for; the exports below name both.
    // The annotation's opacity goes into the new paint with its colour, so the host gets the two
    // as one object.
    return ReadKind<TQlxPdfContent_Paint*>(handle, [](H& h, ZAZ::CLastErrorSetter& lastError) {
        const A& annotation = AnnotationOf<A>(h);
        TQlxPdfContent_Paint* paint =
            NewDevicePaint(*h.m_pDocument, annotation.GetInteriorColor(), annotation.GetOpacity());
        if (paint == nullptr) lastError = Failure(QLX_ERROR_CORRUPT);
        return paint;
    });
}

// The required stroke of a line, ink or poly-line.
TCheck RequiredStroke(TQlxPdfContent_Stroke* stroke, const TQlxPdf_Document* document) {
    // Goes through ArgumentOf and not OptionalArgumentOf, so a null stroke is not passed over here
    // as it is in StrokeAndFill.
    return ArgumentOf(stroke, document, kStrokeOfOther.units);
}

// The stroke and fill of a polygon, rectangle or ellipse, either of which
// may be left out, not both.
TCheck StrokeAndFill(TQlxPdfContent_Stroke* stroke, TQlxPdfContent_Paint* fill,
                     const TQlxPdf_Document* document) {
    // The order decides what the host is told: an unusable or foreign stroke is reported even when
    // the fill is missing too, and a bad fill is reported only once the stroke has passed. Both
    // left out has its own code and text.
    if (const TCheck refusal = OptionalArgumentOf(stroke, document, kStrokeOfOther.units)) return refusal;
    if (stroke == nullptr && fill == nullptr)
        return CRefusal{QLX_ERROR_NOT_SUPPORTED, kNeitherFillNorStroke.units};
    return OptionalArgumentOf(fill, document, kFillOfOther.units);
}

// Runs the checks of a path annotation up to its stroke's usability and
// creates it; make gets the output, path, stroke and fill.
template <class H, class Checks, class Make>
H* CreateFromPath(TQlxPdf_Document* document, TQlxPdfContent_Path* pathHandle, TPathShape shape,
                  Checks&& argumentChecks, TQlxPdfContent_Stroke* stroke, TQlxPdfContent_Paint* fill,
                  Make&& make) {
    ZAZ::CLastErrorSetter lastError;
    COutputDocument* output = Writable(document, QLX_ERROR_ILLEGAL_ARGUMENT, lastError);
    if (output == nullptr) return nullptr;
    const PDF::CPath* path = BuiltPath(pathHandle);
    if (path == nullptr) return Refuse<H*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    // The argument checks come as a callable so that they run here, after the document and the
    // path, and not when the export builds its call.
    TCheck refusal = argumentChecks();
    // Ink needs no minimum version and skips this. For the others it comes after the argument
    // checks, since it may raise the document's version, which a bad stroke or fill should not
    // cause.
    if (!refusal && shape != TPathShape::eInk) refusal = AdmitPolyAnnotation(*output);
    if (!refusal) refusal = PathRefusal(*path, shape, IsPdf20(*output));
    if (refusal) return Refuse<H*>(lastError, refusal->code, refusal->text);
    // Stroke and fill are read only now, when the argument checks have found the given handles
    // usable. For ink and poly-line the fill is null, and make receives a null paint.
    std::optional<PDF::GTL::CStrokeParams> border = StrokeOf(stroke);
    std::optional<PDF::GTL::CPaint> interior = PaintOf(fill);
    if (!Drawable(border)) return Refuse<H*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return Created<H>(document, make(*output, *path, Pointer(border), Pointer(interior)), lastError);
}

}  // namespace

QLX_EXPORT TQlxPdfAnnots_LineAnnotation* QlxPdfAnnots_LineAnnotation_Create(TQlxPdf_Document* document,
                                                                            const TQlxGeomReal_Point* start,
                                                                            const TQlxGeomReal_Point* end,
                                                                            TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> TQlxPdfAnnots_LineAnnotation* {
        using R = TQlxPdfAnnots_LineAnnotation*;
        ZAZ::CLastErrorSetter lastError;
        COutputDocument* output = Writable(document, QLX_ERROR_ILLEGAL_ARGUMENT, lastError);
        if (output == nullptr) return nullptr;
        // Both ends must be given and finite. Equal points are not refused here, so a line of no
        // length goes to the factory.
        if (start == nullptr || end == nullptr || !Finite(*start) || !Finite(*end))
            return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (const TCheck refusal = RequiredStroke(stroke, document))
            return Refuse<R>(lastError, refusal->code, refusal->text);
        std::optional<PDF::GTL::CStrokeParams> border = StrokeOf(stroke);
        if (!Drawable(border)) return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        return Created<TQlxPdfAnnots_LineAnnotation>(
            document, output->CreateLineAnnotation(PointOf(*start), PointOf(*end), Pointer(border)),
            lastError);
    });
}

namespace {

// The point is tested inside the read, so an unusable line is reported before a null point is. The
// host's point is written only on success and keeps its old content when false is returned.
bool GetLinePoint(TQlxPdfAnnots_LineAnnotation* line, TQlxGeomReal_Point* point, bool start) {
    return ReadKind<bool>(line, [&](TQlxPdfAnnots_LineAnnotation& handle, ZAZ::CLastErrorSetter& lastError) {
        if (point == nullptr) return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const PDF::CLineAnnotation& a = AnnotationOf<PDF::CLineAnnotation>(handle);
        const ZAZ::CPoint& stored = start ? a.GetStartPoint() : a.GetEndPoint();
        *point = {stored.x, stored.y};
        return true;
    });
}

// One body serves lines and poly-lines, whose classes name these getters alike; A selects the
// class for the cast. The ending is passed on as its number, so the two enumerations must agree.
template <class A, class H>
TQlxPdfAnnots_LineEnding LineEnding(H* handle, bool start) {
    return ReadKind<int32_t>(handle, [start](H& h, ZAZ::CLastErrorSetter&) {
        const A& a = AnnotationOf<A>(h);
        return static_cast<int32_t>(start ? a.GetStartPointEnding() : a.GetEndPointEnding());
    });
}

}  // namespace

QLX_EXPORT bool QlxPdfAnnots_LineAnnotation_GetStart(TQlxPdfAnnots_LineAnnotation* line,
                                                     TQlxGeomReal_Point* point) {
    return Barrier([&]() -> bool { return GetLinePoint(line, point, true); });
}

QLX_EXPORT bool QlxPdfAnnots_LineAnnotation_GetEnd(TQlxPdfAnnots_LineAnnotation* line,
                                                   TQlxGeomReal_Point* point) {
    return Barrier([&]() -> bool { return GetLinePoint(line, point, false); });
}

QLX_EXPORT TQlxPdfAnnots_LineEnding
QlxPdfAnnots_LineAnnotation_GetStartStyle(TQlxPdfAnnots_LineAnnotation* line) {
    return Barrier(
        [&]() -> TQlxPdfAnnots_LineEnding { return LineEnding<PDF::CLineAnnotation>(line, true); });
}

QLX_EXPORT TQlxPdfAnnots_LineEnding
QlxPdfAnnots_LineAnnotation_GetEndStyle(TQlxPdfAnnots_LineAnnotation* line) {
    return Barrier(
        [&]() -> TQlxPdfAnnots_LineEnding { return LineEnding<PDF::CLineAnnotation>(line, false); });
}

// The PDF standard gives a line no area of its own to fill: its interior colour is that of the
// line endings, so this reads the same property as the fill of the closed shapes.
QLX_EXPORT TQlxPdfContent_Paint* QlxPdfAnnots_LineAnnotation_GetLineEndingFill(
    TQlxPdfAnnots_LineAnnotation* line) {
    return Barrier([&]() -> TQlxPdfContent_Paint* {
        return InteriorPaint<TQlxPdfAnnots_LineAnnotation, PDF::CLineAnnotation>(line);
    });
}

QLX_EXPORT TQlxPdfAnnots_InkAnnotation* QlxPdfAnnots_InkAnnotation_Create(TQlxPdf_Document* document,
                                                                          TQlxPdfContent_Path* path,
                                                                          TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> TQlxPdfAnnots_InkAnnotation* {
        // The check captures the arguments by reference, which is sound because CreateFromPath
        // runs it before returning. Ink has no interior, so the fill is null and the paint
        // parameter of the factory call stays unnamed.
        return CreateFromPath<TQlxPdfAnnots_InkAnnotation>(
            document, path, TPathShape::eInk, [&] { return RequiredStroke(stroke, document); }, stroke,
            nullptr,
            [](COutputDocument& output, const PDF::CPath& p, PDF::GTL::CStrokeParams* s, PDF::GTL::CPaint*) {
                return output.CreateInkAnnotation(p, s);
            });
    });
}

QLX_EXPORT TQlxPdfAnnots_PolyLineAnnotation* QlxPdfAnnots_PolyLineAnnotation_Create(
    TQlxPdf_Document* document, TQlxPdfContent_Path* path, TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> TQlxPdfAnnots_PolyLineAnnotation* {
        return CreateFromPath<TQlxPdfAnnots_PolyLineAnnotation>(
            document, path, TPathShape::ePolyLine, [&] { return RequiredStroke(stroke, document); }, stroke,
            nullptr,
            [](COutputDocument& output, const PDF::CPath& p, PDF::GTL::CStrokeParams* s, PDF::GTL::CPaint*) {
                return output.CreatePolyLineAnnotation(p, s);
            });
    });
}

QLX_EXPORT TQlxPdfAnnots_LineEnding
QlxPdfAnnots_PolyLineAnnotation_GetStartStyle(TQlxPdfAnnots_PolyLineAnnotation* line) {
    return Barrier(
        [&]() -> TQlxPdfAnnots_LineEnding { return LineEnding<PDF::CPolyLineAnnotation>(line, true); });
}

QLX_EXPORT TQlxPdfAnnots_LineEnding
QlxPdfAnnots_PolyLineAnnotation_GetEndStyle(TQlxPdfAnnots_PolyLineAnnotation* line) {
    return Barrier(
        [&]() -> TQlxPdfAnnots_LineEnding { return LineEnding<PDF::CPolyLineAnnotation>(line, false); });
}

QLX_EXPORT TQlxPdfContent_Paint* QlxPdfAnnots_PolyLineAnnotation_GetLineEndingFill(
    TQlxPdfAnnots_PolyLineAnnotation* line) {
    return Barrier([&]() -> TQlxPdfContent_Paint* {
        return InteriorPaint<TQlxPdfAnnots_PolyLineAnnotation, PDF::CPolyLineAnnotation>(line);
    });
}

QLX_EXPORT TQlxPdfAnnots_PolygonAnnotation* QlxPdfAnnots_PolygonAnnotation_Create(
    TQlxPdf_Document* document, TQlxPdfContent_Path* path, TQlxPdfContent_Stroke* stroke,
    TQlxPdfContent_Paint* fill) {
    return Barrier([&]() -> TQlxPdfAnnots_PolygonAnnotation* {
        // Stroke and fill are given twice, on purpose: the callable checks the handles, and the
        // plain arguments are converted for the factory once the checks have passed. Both must
        // name the same pair.
        return CreateFromPath<TQlxPdfAnnots_PolygonAnnotation>(
            document, path, TPathShape::ePolygon, [&] { return StrokeAndFill(stroke, fill, document); },
            stroke, fill,
            [](COutputDocument& output, const PDF::CPath& p, PDF::GTL::CStrokeParams* s,
               PDF::GTL::CPaint* f) { return output.CreatePolygonAnnotation(p, s, f); });
    });
}

QLX_EXPORT TQlxPdfContent_Paint* QlxPdfAnnots_PolygonAnnotation_GetFill(
    TQlxPdfAnnots_PolygonAnnotation* polygon) {
    return Barrier([&]() -> TQlxPdfContent_Paint* {
        return InteriorPaint<TQlxPdfAnnots_PolygonAnnotation, PDF::CPolygonAnnotation>(polygon);
    });
}

namespace {

// The output document's factory of a rectangle or ellipse.
template <class A>
using TShapeFactory = ZAZ::CObjectPtr<A> (COutputDocument::*)(const PDF::CRect&, PDF::GTL::CStrokeParams*,
                                                              PDF::GTL::CPaint*);

// The factory comes as a pointer to a member of the output document, the only thing besides the
// handle and annotation classes in which rectangle and ellipse differ. It must return the class A
// that the handle H stands for.
template <class H, class A>
H* CreateShape(TQlxPdf_Document* document, const TQlxGeomReal_Rectangle* rectangle,
               TQlxPdfContent_Stroke* stroke, TQlxPdfContent_Paint* fill, TShapeFactory<A> make) {
    ZAZ::CLastErrorSetter lastError;
    COutputDocument* output = Writable(document, QLX_ERROR_ILLEGAL_ARGUMENT, lastError);
    if (output == nullptr) return nullptr;
    if (rectangle == nullptr || !Finite(*rectangle)) return Refuse<H*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (const TCheck refusal = StrokeAndFill(stroke, fill, document))
        return Refuse<H*>(lastError, refusal->code, refusal->text);
    std::optional<PDF::GTL::CStrokeParams> border = StrokeOf(stroke);
    std::optional<PDF::GTL::CPaint> interior = PaintOf(fill);
    if (!Drawable(border)) return Refuse<H*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    return Created<H>(document, (output->*make)(RectOf(*rectangle), Pointer(border), Pointer(interior)),
                      lastError);
}

}  // namespace

QLX_EXPORT TQlxPdfAnnots_RectangleAnnotation* QlxPdfAnnots_RectangleAnnotation_Create(
    TQlxPdf_Document* document, const TQlxGeomReal_Rectangle* rectangle, TQlxPdfContent_Stroke* stroke,
    TQlxPdfContent_Paint* fill) {
    return Barrier([&]() -> TQlxPdfAnnots_RectangleAnnotation* {
        // PDF calls this annotation Square although its sides may differ, and its counterpart
        // Circle although it draws an ellipse within the rectangle; hence the different names on
        // the two sides of the call.
        return CreateShape<TQlxPdfAnnots_RectangleAnnotation, PDF::CSquareAnnotation>(
            document, rectangle, stroke, fill, &COutputDocument::CreateSquareAnnotation);
    });
}

QLX_EXPORT TQlxPdfAnnots_EllipseAnnotation* QlxPdfAnnots_EllipseAnnotation_Create(
    TQlxPdf_Document* document, const TQlxGeomReal_Rectangle* rectangle, TQlxPdfContent_Stroke* stroke,
    TQlxPdfContent_Paint* fill) {
    return Barrier([&]() -> TQlxPdfAnnots_EllipseAnnotation* {
        return CreateShape<TQlxPdfAnnots_EllipseAnnotation, PDF::CCircleAnnotation>(
            document, rectangle, stroke, fill, &COutputDocument::CreateCircleAnnotation);
    });
}

QLX_EXPORT TQlxPdfContent_Paint* QlxPdfAnnots_RectangleAnnotation_GetFill(
    TQlxPdfAnnots_RectangleAnnotation* rectangle) {
    return Barrier([&]() -> TQlxPdfContent_Paint* {
        return InteriorPaint<TQlxPdfAnnots_RectangleAnnotation, PDF::CSquareAnnotation>(rectangle);
    });
}

QLX_EXPORT TQlxPdfContent_Paint* QlxPdfAnnots_EllipseAnnotation_GetFill(
    TQlxPdfAnnots_EllipseAnnotation* ellipse) {
    return Barrier([&]() -> TQlxPdfContent_Paint* {
        return InteriorPaint<TQlxPdfAnnots_EllipseAnnotation, PDF::CCircleAnnotation>(ellipse);
    });
}

// ---- Text markup ----------------------------------------------------------------------------

namespace {

// The checks of every text-markup creation; the paint is required here,
// though the assembly layer would take none. make gets the output, the
// quadrilaterals and the paint.
template <class H, class Make>
H* CreateTextMarkup(TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* list,
                    TQlxPdfContent_Paint* paint, Make&& make) {
    ZAZ::CLastErrorSetter lastError;
    COutputDocument* output = Writable(document, QLX_ERROR_ILLEGAL_STATE, lastError);
    if (output == nullptr) return nullptr;
    // An empty list is refused, as markup without a quadrilateral would cover nothing. Usability
    // is tested first because the second half reads the list.
    if (!IsUsableHandle(list) || list->m_quadrilaterals.empty())
        return Refuse<H*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    PDF::GTL::CQuadPointsBuffer quads;
    // Copies the areas into the buffer type of the assembly layer and tests each on the way. One
    // quadrilateral that is not finite refuses the whole call, before anything is made in the
    // document.
    for (const ZAZ::CQuadPoints& quad : list->m_quadrilaterals) {
        if (!Finite(quad)) return Refuse<H*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        quads.push_back(quad);
    }
    // Checked after the areas, so a call with both wrong reports the quadrilaterals. Unlike a
    // sticky note, a markup refuses a paint of another document.
    if (const TCheck refusal = ArgumentOf(paint, document, kPaintOfOther.units))
        return Refuse<H*>(lastError, refusal->code, refusal->text);
    PDF::GTL::CPaint colour(paint->m_paint);
    return Created<H>(document, make(*output, quads, &colour), lastError);
}

}  // namespace

// Kind is pasted into the names of the export and its handle class, and Factory is the member of
// the output document that makes the annotation. The two are separate because the names differ:
// StrikeThrough is made by CreateStrikeOutAnnotation.
#define CVRN_TEXT_MARKUP_CREATE(Kind, Factory)                                                           \
    QLX_EXPORT TQlxPdfAnnots_##Kind* QlxPdfAnnots_##Kind##_CreateFromQuadrilaterals(                     \
        TQlxPdf_Document* document, TQlxGeomReal_QuadrilateralList* quadrilaterals,                      \
        TQlxPdfContent_Paint* paint) {                                                                   \
        return Barrier([&] {                                                                             \
            return CreateTextMarkup<TQlxPdfAnnots_##Kind>(                                               \
                document, quadrilaterals, paint,                                                         \
                [](COutputDocument& output, const PDF::GTL::CQuadPointsBuffer& q, PDF::GTL::CPaint* p) { \
                    return output.Factory(q, p);                                                         \
                });                                                                                      \
        });                                                                                              \
    }
// A further kind needs a handle class of the pasted name and a factory that takes the
// quadrilaterals and a paint. The signature comes from the macro, so the header's declarations
// must stay alike for these exports.
CVRN_TEXT_MARKUP_CREATE(Highlight, CreateHighlightAnnotation)
CVRN_TEXT_MARKUP_CREATE(Underline, CreateUnderlineAnnotation)
CVRN_TEXT_MARKUP_CREATE(StrikeThrough, CreateStrikeOutAnnotation)
CVRN_TEXT_MARKUP_CREATE(Squiggly, CreateSquigglyAnnotation)
#undef CVRN_TEXT_MARKUP_CREATE

QLX_EXPORT TQlxPdfAnnots_TextMarkupAnnotationType
QlxPdfAnnots_TextMarkup_GetType(TQlxPdfAnnots_TextMarkup* markup) {
    return Barrier([&]() -> TQlxPdfAnnots_TextMarkupAnnotationType {
        return ReadKind<int32_t>(markup, [](TQlxPdfAnnots_TextMarkup& handle, ZAZ::CLastErrorSetter&) {
            return handle.GetTextMarkupAnnotationType();
        });
    });
}

// An annotation on no page keeps the quadrilaterals it was made with.
QLX_EXPORT TQlxGeomReal_QuadrilateralList* QlxPdfAnnots_TextMarkup_GetMarkupArea(
    TQlxPdfAnnots_TextMarkup* markup) {
    return Barrier([&]() -> TQlxGeomReal_QuadrilateralList* {
        using R = TQlxGeomReal_QuadrilateralList*;
        return ReadKind<R>(markup,
                           [](TQlxPdfAnnots_TextMarkup& handle, ZAZ::CLastErrorSetter& lastError) -> R {
                               auto& annotation = AnnotationOf<PDF::CTextMarkupAnnotation>(handle);
                               PDF::CTextMarkupAnnotation::TQuadPointsBuffer quads;
                               annotation.GetQuadPoints(quads);
                               PDF::CTransformMatrix toLogical;
                               const PDF::CPage_new* page = annotation.GetPage();
                               // On a page the stored points are in the page's own coordinates and
                               // are brought to its logical ones. A page whose transform cannot be
                               // found makes the call fail, since untransformed points would
                               // mislead the host.
                               if (page != nullptr && !ToLogicalTransform(*page, toLogical))
                                   return Refuse<R>(lastError, QLX_ERROR_CORRUPT);
                               const ZAZ::CObjectPtr<TQlxGeomReal_QuadrilateralList> list(
                                   new TQlxGeomReal_QuadrilateralList());
                               list->m_quadrilaterals.reserve(quads.size());
                               // Each quadrilateral is taken by value because Transform changes it
                               // in place; the copy is what goes into the list.
                               for (ZAZ::CQuadPoints quad : quads) {
                                   if (page != nullptr && !toLogical.IsIdentity()) quad.Transform(toLogical);
                                   list->m_quadrilaterals.push_back(quad);
                               }
                               // The smart pointer drops its own reference when the lambda ends,
                               // so the host's reference has to be added before that.
                               return Handed(list.Get());
                           });
    });
}
