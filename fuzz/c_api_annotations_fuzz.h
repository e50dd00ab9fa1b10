// The annotation path through the C interface that c_api_annotations_fuzzer
// feeds: the input opened from memory, every listed annotation of every page
// (up to bounds) read through its handle (type, name, flags, rectangle, paint
// and pop-up), each copied into a page of a new document in memory that is
// appended, written and reopened. The interface's promises are checked and
// abort when broken: a listed index gives a handle or null with code 0 (a
// pop-up without parent), a copy gives a handle or a code a copy may give, and
// every addition of a copy succeeds, is refused by the page (code 2) or finds
// the copy on the page already (code 3).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "c_api_require.h"
#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Pages and annotations per page read: a small input may claim many of
// either, and every one costs a lookup.
constexpr int kAnnotatedPages = 200;
constexpr int kAnnotationsPerPage = 2000;

// What a host reads of an annotation; the codes are those the getters give.
inline void ReadAnnotation(TQlxPdfAnnots_Annotation* annotation) {
    TQlxGeomReal_Rectangle box;
    char id[64];
    unsigned short wide[64];
    QlxPdfAnnots_Annotation_GetType(annotation);
    QlxPdfAnnots_Annotation_GetIdA(annotation, id, sizeof id);
    QlxPdfAnnots_Annotation_GetIdW(annotation, wide, 64);
    QlxPdfAnnots_Annotation_GetHidden(annotation);
    QlxPdfAnnots_Annotation_GetNoPrint(annotation);
    QlxPdfAnnots_Annotation_GetNoZoom(annotation);
    QlxPdfAnnots_Annotation_GetNoRotate(annotation);
    const bool placed = QlxPdfAnnots_Annotation_GetBoundingBox(annotation, &box);
    Require(placed || Qlx_GetLastError() == QLX_ERROR_CORRUPT);
    // Every kind with a paint and pop-up answers them through the drawing
    // getters' checks; other kinds are refused with code 2.
    auto* drawing = reinterpret_cast<TQlxPdfAnnots_DrawingAnnotation*>(annotation);
    if (TQlxPdfContent_Paint* paint = QlxPdfAnnots_DrawingAnnotation_GetPaint(drawing)) Qlx_Release(paint);
    const TQlx_ErrorCode paintCode = Qlx_GetLastError();
    Require(paintCode == QLX_ERROR_SUCCESS || paintCode == QLX_ERROR_ILLEGAL_STATE ||
            paintCode == QLX_ERROR_CORRUPT);
    auto* note = reinterpret_cast<TQlxPdfAnnots_StickyNote*>(annotation);
    if (TQlxPdfAnnots_Popup* popup = QlxPdfAnnots_StickyNote_GetPopup(note)) Qlx_Release(popup);
    if (TQlxPdfContent_Paint* paint = QlxPdfAnnots_StickyNote_GetPaint(note)) Qlx_Release(paint);
}

// Reads every listed annotation of page and copies each onto target.
inline void CopyAnnotations(TQlxPdf_Page* page, TQlxPdf_Document* output, TQlxPdf_Page* target) {
    TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
    TQlxPdfAnnots_AnnotationList* to = QlxPdf_Page_GetAnnotations(target);
    const int count = QlxPdfAnnots_AnnotationList_GetCount(list);
    for (int index = 0; index < count && index < kAnnotationsPerPage; ++index) {
        TQlxPdfAnnots_Annotation* annotation = QlxPdfAnnots_AnnotationList_Get(list, index);
        Require(annotation != nullptr || Qlx_GetLastError() == QLX_ERROR_SUCCESS);
        if (annotation == nullptr) continue;
        ReadAnnotation(annotation);
        TQlxPdfAnnots_Annotation* copy = QlxPdfAnnots_Annotation_Copy(output, annotation);
        const TQlx_ErrorCode code = Qlx_GetLastError();
        Require(copy != nullptr || code == QLX_ERROR_IO || code == QLX_ERROR_CONFORMANCE);
        if (copy != nullptr) {
            ReadAnnotation(copy);
            // A copy is refused when the page refuses it, or when it is the
            // copy of an annotation copied already (listed twice, or brought
            // along by an earlier one) and on the page.
            const bool added = QlxPdfAnnots_AnnotationList_Add(to, copy);
            const TQlx_ErrorCode refusal = Qlx_GetLastError();
            Require(added || refusal == QLX_ERROR_ILLEGAL_STATE || refusal == QLX_ERROR_ILLEGAL_ARGUMENT);
            Qlx_Release(copy);
        }
        Qlx_Release(annotation);
    }
    Qlx_Release(to);
    Qlx_Release(list);
}

inline void CopyPagesAnnotations(TQlxPdf_PageList* pages, int count) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return;
    TQlxPdf_Document* output = QlxPdf_Document_Create(&memory, nullptr, nullptr);
    TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
    for (int index = 0; index < count && index < kAnnotatedPages; ++index) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
        if (page == nullptr) continue;
        TQlxGeomReal_Size size;
        if (!QlxPdf_Page_GetSize(page, &size) || !(size.width >= 3 && size.width <= 14400) ||
            !(size.height >= 3 && size.height <= 14400))
            size = {612, 792};
        TQlxPdf_Page* created = QlxPdf_Page_Create(output, &size);
        if (created != nullptr) {
            CopyAnnotations(page, output, created);
            QlxPdf_PageList_Add(target, created);
            Qlx_Release(created);
        }
        Qlx_Release(page);
    }
    Qlx_Release(target);
    QlxPdf_Document_Close(output);
    TQlxPdf_Document* reopened = QlxPdf_Document_OpenW(&memory, nullptr);
    if (reopened != nullptr) QlxPdf_Document_Close(reopened);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

inline int FuzzAnnotations(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return 0;
    if (QlxSys_StreamDescriptor_Write(&memory, data, size) == static_cast<std::int64_t>(size)) {
        TQlxPdf_Document* document = QlxPdf_Document_OpenW(&memory, nullptr);
        if (document != nullptr) {
            TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
            CopyPagesAnnotations(pages, QlxPdf_PageList_GetCount(pages));
            Qlx_Release(pages);
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
