// The annotation path through the C interface that c_api_annotations_fuzzer
// feeds: the input opened from memory, every listed annotation of every page
// (up to bounds) read through its handle (type, name, flags, rectangle, paint
// and pop-up), each copied into a page of a new document in memory that is
// appended, written and reopened. The interface's promises are checked and
// abort when broken: a listed index gives a handle or null with code 0 (a
// pop-up without parent), a copy gives a handle or a code a copy may give, and
// every addition of a copy succeeds, is refused by the page (code 2) or finds
// the copy on the page already (code 3). The markup information and replies
// of each listed annotation are read too. Then every creation function makes
// annotations on each new page from numbers, points, paths and
// quadrilaterals taken from the input's last bytes (a file's trailing bytes,
// which readers ignore): each gives a handle or one of the codes its
// checks promise, and NaN and infinite values always give code 3.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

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

// Reads the information of a markup annotation and of its replies; a kind
// below markup is refused with code 2.
inline void ReadInfo(TQlxPdfAnnots_MarkupInfo* info) {
    unsigned short wide[64];
    char text[64];
    TQlxSys_Date date;
    for (auto get : {QlxPdfAnnots_MarkupInfo_GetAuthorW, QlxPdfAnnots_MarkupInfo_GetSubjectW,
                     QlxPdfAnnots_MarkupInfo_GetContentW}) {
        const size_t length = get(info, nullptr, 0);
        Require(length >= 1);
        Require(get(info, wide, 64) == (length <= 64 ? length : 0));
    }
    QlxPdfAnnots_MarkupInfo_GetAuthorA(info, text, sizeof text);
    for (auto get : {QlxPdfAnnots_MarkupInfo_GetCreationDate, QlxPdfAnnots_MarkupInfo_GetModificationDate}) {
        get(info, &date);
        Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    }
    QlxPdfAnnots_MarkupInfo_GetLocked(info);
}

inline void ReadMarkup(TQlxPdfAnnots_Annotation* annotation) {
    auto* markup = reinterpret_cast<TQlxPdfAnnots_MarkupAnnotation*>(annotation);
    TQlxPdfAnnots_MarkupInfo* info = QlxPdfAnnots_MarkupAnnotation_GetInfo(markup);
    Require(info != nullptr || Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE);
    if (info == nullptr) return;
    ReadInfo(info);
    Qlx_Release(info);
    TQlxPdfAnnots_MarkupInfoList* replies = QlxPdfAnnots_MarkupAnnotation_GetReplies(markup);
    const int count = QlxPdfAnnots_MarkupInfoList_GetCount(replies);
    Require(count >= 0);
    for (int index = 0; index < count && index < kAnnotationsPerPage; ++index) {
        TQlxPdfAnnots_MarkupInfo* reply = QlxPdfAnnots_MarkupInfoList_Get(replies, index);
        Require(reply != nullptr);
        ReadInfo(reply);
        Qlx_Release(reply);
    }
    Qlx_Release(replies);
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
        ReadMarkup(annotation);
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

// The numbers the creations take: 8 bytes each, as they are (so NaN and
// infinities come too), from the input's last kNumberBytes bytes, again from
// their start once used up; zeros for an input shorter than a number.
constexpr std::size_t kNumberBytes = 512;

class CNumbers {
public:
    CNumbers(const std::uint8_t* data, std::size_t size)
        : m_data(size > kNumberBytes ? data + size - kNumberBytes : data),
          m_size(size > kNumberBytes ? kNumberBytes : size) {}

    double Next() {
        double value = 0;
        if (m_size < sizeof value) return value;
        if (m_at + sizeof value > m_size) m_at = 0;
        std::memcpy(&value, m_data + m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    // A small count or choice from the low bits of the next number's bytes.
    int Below(int bound) {
        const double value = Next();
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return static_cast<int>(bits % static_cast<std::uint64_t>(bound));
    }
    TQlxGeomReal_Point Point() { return {Next(), Next()}; }
    TQlxGeomReal_Rectangle Rectangle() { return {Next(), Next(), Next(), Next()}; }
    TQlxGeomReal_Quadrilateral Quadrilateral() { return {Point(), Point(), Point(), Point()}; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

inline bool Finite(const TQlxGeomReal_Point& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
}
inline bool Finite(const TQlxGeomReal_Rectangle& r) {
    return std::isfinite(r.left) && std::isfinite(r.bottom) && std::isfinite(r.right) && std::isfinite(r.top);
}

// Vertices per path and quadrilaterals per list the creations get.
constexpr int kMaxVertices = 12;
constexpr int kMaxQuadrilaterals = 6;

// A path of moves, lines, curves and closes from the numbers; the path
// generator refuses points that are not finite.
inline TQlxPdfContent_Path* PathFrom(CNumbers& numbers) {
    TQlxPdfContent_Path* path = QlxPdfContent_Path_New();
    TQlxPdfContent_PathGenerator* generator = QlxPdfContent_PathGenerator_New(path);
    const int count = 1 + numbers.Below(kMaxVertices);
    for (int index = 0; index < count; ++index) {
        const TQlxGeomReal_Point point = numbers.Point();
        switch (numbers.Below(5)) {
            case 0:
                QlxPdfContent_PathGenerator_MoveTo(generator, &point);
                break;
            case 1:
                QlxPdfContent_PathGenerator_BezierTo(generator, &point, &point, &point);
                break;
            case 2:
                QlxPdfContent_PathGenerator_CloseSubpath(generator);
                break;
            default:
                QlxPdfContent_PathGenerator_LineTo(generator, &point);
        }
    }
    QlxPdfContent_PathGenerator_Close(generator);
    return path;
}

// The codes a creation may give for arguments of its own document.
inline void RequireCreated(void* made, std::initializer_list<TQlx_ErrorCode> codes) {
    const TQlx_ErrorCode code = Qlx_GetLastError();
    if (made != nullptr) {
        Require(code == QLX_ERROR_SUCCESS);
        return;
    }
    bool expected = false;
    for (const TQlx_ErrorCode allowed : codes) expected = expected || code == allowed;
    Require(expected);
}

// Puts a created annotation on the page (or has the page refuse it) and
// reads it back.
inline void Place(TQlxPdfAnnots_AnnotationList* list, void* made) {
    if (made == nullptr) return;
    auto* annotation = static_cast<TQlxPdfAnnots_Annotation*>(made);
    const bool added = QlxPdfAnnots_AnnotationList_Add(list, annotation);
    Require(added || Qlx_GetLastError() == QLX_ERROR_ILLEGAL_STATE);
    ReadAnnotation(annotation);
    ReadMarkup(annotation);
    Qlx_Release(annotation);
}

inline void CreateShapes(TQlxPdf_Document* output, TQlxPdfAnnots_AnnotationList* list, CNumbers& numbers,
                         TQlxPdfContent_Paint* paint, TQlxPdfContent_Stroke* stroke) {
    const TQlxGeomReal_Point at = numbers.Point(), end = numbers.Point();
    const TQlxGeomReal_Rectangle box = numbers.Rectangle();
    void* made = QlxPdfAnnots_StickyNote_CreateA(output, &at, "fuzz", paint);
    Require((made != nullptr) == Finite(at) &&
            (made != nullptr || Qlx_GetLastError() == QLX_ERROR_ILLEGAL_ARGUMENT));
    Place(list, made);
    const double height = numbers.Next();
    made = QlxPdfAnnots_TextStamp_Create(output, &at, &height, numbers.Below(130));
    RequireCreated(made, {QLX_ERROR_ILLEGAL_ARGUMENT});
    Place(list, made);
    made = QlxPdfAnnots_CustomStamp_Create(output, &box);
    Require((made != nullptr) ==
            (Finite(box) && std::isfinite(box.right - box.left) && std::isfinite(box.top - box.bottom)));
    Place(list, made);
    made = QlxPdfAnnots_FreeText_CreateA(output, &box, "fuzz", paint, stroke);
    Require((made != nullptr) == Finite(box));
    if (made != nullptr) {
        const double size = numbers.Next();
        const bool set = QlxPdfAnnots_FreeText_SetFontSize(static_cast<TQlxPdfAnnots_FreeText*>(made), size);
        Require(set == (size >= 0 && std::isfinite(size)));
    }
    Place(list, made);
    made = QlxPdfAnnots_LineAnnotation_Create(output, &at, &end, stroke);
    Require((made != nullptr) == (Finite(at) && Finite(end)));
    Place(list, made);
    made = QlxPdfAnnots_RectangleAnnotation_Create(output, &box, stroke, paint);
    Require((made != nullptr) == Finite(box));
    Place(list, made);
    made = QlxPdfAnnots_EllipseAnnotation_Create(output, &box, nullptr, paint);
    Require((made != nullptr) == Finite(box));
    Place(list, made);
}

inline void CreatePathKinds(TQlxPdf_Document* output, TQlxPdfAnnots_AnnotationList* list, CNumbers& numbers,
                            TQlxPdfContent_Paint* paint, TQlxPdfContent_Stroke* stroke) {
    TQlxPdfContent_Path* path = PathFrom(numbers);
    void* made = QlxPdfAnnots_InkAnnotation_Create(output, path, stroke);
    RequireCreated(made, {QLX_ERROR_ILLEGAL_ARGUMENT});
    Place(list, made);
    made = QlxPdfAnnots_PolyLineAnnotation_Create(output, path, stroke);
    RequireCreated(made, {QLX_ERROR_ILLEGAL_ARGUMENT});
    Place(list, made);
    made = QlxPdfAnnots_PolygonAnnotation_Create(output, path, stroke, paint);
    RequireCreated(made, {QLX_ERROR_ILLEGAL_ARGUMENT});
    Place(list, made);
    Qlx_Release(path);
}

inline void CreateTextMarkup(TQlxPdf_Document* output, TQlxPdfAnnots_AnnotationList* list, CNumbers& numbers,
                             TQlxPdfContent_Paint* paint) {
    TQlxGeomReal_QuadrilateralList* quads = QlxGeomReal_QuadrilateralList_New();
    bool finite = true;
    const int count = 1 + numbers.Below(kMaxQuadrilaterals);
    for (int index = 0; index < count; ++index) {
        const TQlxGeomReal_Quadrilateral q = numbers.Quadrilateral();
        finite = finite && Finite(q.p1) && Finite(q.p2) && Finite(q.p3) && Finite(q.p4);
        QlxGeomReal_QuadrilateralList_Add(quads, &q);
    }
    void* made = nullptr;
    switch (numbers.Below(4)) {
        case 0:
            made = QlxPdfAnnots_Highlight_CreateFromQuadrilaterals(output, quads, paint);
            break;
        case 1:
            made = QlxPdfAnnots_Underline_CreateFromQuadrilaterals(output, quads, paint);
            break;
        case 2:
            made = QlxPdfAnnots_StrikeThrough_CreateFromQuadrilaterals(output, quads, paint);
            break;
        default:
            made = QlxPdfAnnots_Squiggly_CreateFromQuadrilaterals(output, quads, paint);
    }
    Require((made != nullptr) == finite);
    if (made != nullptr) {
        TQlxGeomReal_QuadrilateralList* area =
            QlxPdfAnnots_TextMarkup_GetMarkupArea(static_cast<TQlxPdfAnnots_TextMarkup*>(made));
        Require(QlxGeomReal_QuadrilateralList_GetCount(area) == count);
        Qlx_Release(area);
    }
    Place(list, made);
    Qlx_Release(quads);
}

// Every creation function on the page, from the input's numbers.
inline void CreateAnnotations(TQlxPdf_Document* output, TQlxPdf_Page* page, CNumbers& numbers) {
    TQlxPdfContent_ColorSpace* gray = QlxPdfContent_ColorSpace_CreateProcessColorSpace(output, 1);
    const double value = 0.5;
    TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(output, gray, &value, 1, nullptr);
    TQlxPdfContent_Stroke* stroke = QlxPdfContent_Stroke_New(paint, 1);
    // A finite width: the edge cases test the others.
    QlxPdfContent_Stroke_SetLineWidth(stroke, numbers.Below(8));
    TQlxPdfAnnots_AnnotationList* list = QlxPdf_Page_GetAnnotations(page);
    if (paint != nullptr && stroke != nullptr && list != nullptr) {
        CreateShapes(output, list, numbers, paint, stroke);
        CreatePathKinds(output, list, numbers, paint, stroke);
        CreateTextMarkup(output, list, numbers, paint);
    }
    Qlx_Release(list);
    Qlx_Release(stroke);
    Qlx_Release(paint);
    Qlx_Release(gray);
}

inline void CopyPagesAnnotations(TQlxPdf_PageList* pages, int count, CNumbers& numbers) {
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
            CreateAnnotations(output, created, numbers);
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
            CNumbers numbers(data, size);
            CopyPagesAnnotations(pages, QlxPdf_PageList_GetCount(pages), numbers);
            Qlx_Release(pages);
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
