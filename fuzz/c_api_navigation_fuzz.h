// The navigation path through the C interface that c_api_navigation_fuzzer
// feeds: the input opened from memory, its outline walked through the item
// lists (up to bounds), every item's title, style, open state and
// destination read and the destination resolved to its page and values,
// then the outline copied item by item into a new document in memory that
// holds copies of the pages, written and reopened. The interface's promises
// are checked and abort when broken: a listed index gives an item, a
// destination read from an opened document gives a handle or null with code
// 0, a target page is found or missing with code 16, and every copy of an
// item is added to the outline root.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Items read in all: a small input may link many, and every one costs a
// lookup; and the levels walked, as deep as the outline model loads.
constexpr int kOutlineItems = 5000;
constexpr int kOutlineLevels = 256;

inline void RequireNavigation(bool condition) {
    if (!condition) std::abort();
}

inline void ResolveDestination(TQlxPdfNav_Destination* destination) {
    QlxPdfNav_Destination_GetType(destination);
    TQlxPdfNav_DirectDestination* target = QlxPdfNav_Destination_GetTarget(destination);
    RequireNavigation(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
    if (target == nullptr) return;
    TQlxPdf_Page* page = QlxPdfNav_DirectDestination_GetPage(target);
    RequireNavigation(page != nullptr || Qlx_GetLastError() == QLX_ERROR_CORRUPT);
    if (page != nullptr) Qlx_Release(page);
    double value;
    TQlxGeomReal_Rectangle rect;
    auto* xyz = reinterpret_cast<TQlxPdfNav_LocationZoomDestination*>(target);
    QlxPdfNav_LocationZoomDestination_GetLeft(xyz, &value);
    QlxPdfNav_LocationZoomDestination_GetTop(xyz, &value);
    QlxPdfNav_LocationZoomDestination_GetZoom(xyz, &value);
    QlxPdfNav_FitRectangleDestination_GetRectangle(
        reinterpret_cast<TQlxPdfNav_FitRectangleDestination*>(target), &rect);
    QlxPdfNav_FitPageDestination_GetFitActualContent(
        reinterpret_cast<TQlxPdfNav_FitPageDestination*>(target));
    Qlx_Release(target);
}

inline void WalkItems(TQlxPdfNav_OutlineItemList* list, int level, int& budget) {
    const int count = QlxPdfNav_OutlineItemList_GetCount(list);
    RequireNavigation(count >= 0);
    for (int index = 0; index < count && budget > 0; ++index, --budget) {
        TQlxPdfNav_OutlineItem* item = QlxPdfNav_OutlineItemList_Get(list, index);
        RequireNavigation(item != nullptr);
        char title[128];
        QlxPdfNav_OutlineItem_GetTitleA(item, title, sizeof title);
        QlxPdfNav_OutlineItem_GetBold(item);
        QlxPdfNav_OutlineItem_GetItalic(item);
        QlxPdfNav_OutlineItem_IsOpen(item);
        TQlxPdfNav_Destination* destination = QlxPdfNav_OutlineItem_GetDestination(item);
        RequireNavigation(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
        if (destination != nullptr) {
            ResolveDestination(destination);
            Qlx_Release(destination);
        }
        if (level < kOutlineLevels) {
            TQlxPdfNav_OutlineItemList* children = QlxPdfNav_OutlineItem_GetChildren(item);
            WalkItems(children, level + 1, budget);
            Qlx_Release(children);
        }
        Qlx_Release(item);
    }
}

// The pages copied without outline items, then the outline item by item.
inline void CopyOutline(TQlxPdf_Document* input, TQlxPdfNav_OutlineItemList* outline) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return;
    TQlxPdf_Document* output = QlxPdf_Document_Create(&memory, nullptr, nullptr);
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    QlxPdf_PageCopyOptions_SetFormFields(options, 3);
    QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 3);
    QlxPdf_PageCopyOptions_SetCopyOutlineItems(options, false);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_PageList* copies = QlxPdf_PageList_Copy(output, pages, options);
    TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
    if (copies != nullptr) {
        QlxPdf_PageList_AddRange(target, copies);
        Qlx_Release(copies);
    }
    TQlxPdfNav_OutlineItemList* root = QlxPdf_Document_GetOutline(output);
    const int count = QlxPdfNav_OutlineItemList_GetCount(outline);
    for (int index = 0; index < count && index < kOutlineItems; ++index) {
        TQlxPdfNav_OutlineItem* item = QlxPdfNav_OutlineItemList_Get(outline, index);
        TQlxPdfNav_OutlineItem* copy = QlxPdfNav_OutlineItem_Copy(output, item, nullptr);
        if (copy != nullptr) {
            RequireNavigation(QlxPdfNav_OutlineItemList_Add(root, copy));
            Qlx_Release(copy);
        }
        Qlx_Release(item);
    }
    Qlx_Release(root);
    Qlx_Release(target);
    Qlx_Release(pages);
    Qlx_Release(options);
    QlxPdf_Document_Close(output);
    TQlxPdf_Document* reopened = QlxPdf_Document_OpenW(&memory, nullptr);
    if (reopened != nullptr) QlxPdf_Document_Close(reopened);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

inline int FuzzNavigation(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return 0;
    if (QlxSys_StreamDescriptor_Write(&memory, data, size) == static_cast<std::int64_t>(size)) {
        TQlxPdf_Document* document = QlxPdf_Document_OpenW(&memory, nullptr);
        if (document != nullptr) {
            TQlxPdfNav_OutlineItemList* outline = QlxPdf_Document_GetOutline(document);
            int budget = kOutlineItems;
            WalkItems(outline, 1, budget);
            CopyOutline(document, outline);
            Qlx_Release(outline);
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
