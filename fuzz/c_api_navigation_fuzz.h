// The navigation path through the C interface that c_api_navigation_fuzzer
// feeds: the input opened from memory, its outline walked through the item
// lists (up to bounds), every item's title, style, open state and
// destination read and the destination resolved to its page and values,
// then the outline copied item by item into a new document in memory that
// holds copies of the pages, written and reopened. The links of the pages
// are listed and read (area, box, flags, URI, destination), and the viewer
// settings; into the copy go the viewer settings, the links copied, and new
// links over the quadrilaterals the input's links cover. The interface's
// promises are checked and abort when broken: a listed index gives an item
// or a link, a destination read from an opened document gives a handle or
// null with code 0, a target page is found or missing with code 16, every
// copy of an item is added to the outline root, and a link's area is a
// list.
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
// Pages whose links are read, and links read in all, for the same reason.
constexpr int kLinkPages = 64;
constexpr int kLinks = 2000;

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

inline void ReadLink(TQlxPdfNav_Link* link) {
    const TQlxPdfNav_LinkType type = QlxPdfNav_Link_GetType(link);
    TQlxGeomReal_QuadrilateralList* area = QlxPdfNav_Link_GetActiveArea(link);
    RequireNavigation(area != nullptr || Qlx_GetLastError() == QLX_ERROR_CORRUPT);
    if (area != nullptr) Qlx_Release(area);
    TQlxGeomReal_Rectangle box;
    QlxPdfNav_Link_GetBoundingBox(link, &box);
    QlxPdfNav_Link_GetHidden(link);
    QlxPdfNav_Link_GetNoPrint(link);
    if (type == QLX_LINK_WEB) {
        char uri[256];
        QlxPdfNav_WebLink_GetUriA(reinterpret_cast<TQlxPdfNav_WebLink*>(link), uri, sizeof uri);
    } else if (type == QLX_LINK_EMBEDDED_PDF) {
        bool newWindow;
        QlxPdfNav_EmbeddedPdfLink_GetNewWindow(reinterpret_cast<TQlxPdfNav_EmbeddedPdfLink*>(link),
                                               &newWindow);
    } else if (type == QLX_LINK_INTERNAL) {
        TQlxPdfNav_Destination* destination =
            QlxPdfNav_InternalLink_GetDestination(reinterpret_cast<TQlxPdfNav_InternalLink*>(link));
        RequireNavigation(Qlx_GetLastError() == QLX_ERROR_SUCCESS);
        if (destination != nullptr) {
            ResolveDestination(destination);
            Qlx_Release(destination);
        }
    }
}

// Calls each listed link of the first pages, up to kLinks in all.
template <class Visit>
void ForEachLink(TQlxPdf_Document* document, Visit&& visit) {
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
    const int count = QlxPdf_PageList_GetCount(pages);
    int budget = kLinks;
    for (int index = 0; index < count && index < kLinkPages && budget > 0; ++index) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
        // A page the page tree names but cannot give has no links.
        TQlxPdfNav_LinkList* links = QlxPdf_Page_GetLinks(page);
        const int listed = QlxPdfNav_LinkList_GetCount(links);
        RequireNavigation(listed >= 0 || links == nullptr);
        for (int number = 0; number < listed && budget > 0; ++number, --budget) {
            TQlxPdfNav_Link* link = QlxPdfNav_LinkList_Get(links, number);
            RequireNavigation(link != nullptr);
            visit(index, link);
            Qlx_Release(link);
        }
        if (links != nullptr) Qlx_Release(links);
        if (page != nullptr) Qlx_Release(page);
    }
    Qlx_Release(pages);
}

inline void ReadViewerSettings(TQlxPdfNav_ViewerSettings* settings) {
    TQlxPdfNav_PageDisplay display;
    TQlxPdfNav_ViewerNavigationPane pane;
    QlxPdfNav_ViewerSettings_GetPageDisplay(settings, &display);
    QlxPdfNav_ViewerSettings_GetActivePane(settings, &pane);
    QlxPdfNav_ViewerSettings_GetFullScreen(settings);
    QlxPdfNav_ViewerSettings_GetHideToolbar(settings);
    QlxPdfNav_ViewerSettings_GetHideMenubar(settings);
    QlxPdfNav_ViewerSettings_GetDisplayDocumentTitle(settings);
}

// On the copy of the page each link of the input is on: the link copied,
// and a web link over the link's quadrilaterals, with the refusal of
// values that are not finite left to the interface.
inline void CopyLinks(TQlxPdf_Document* input, TQlxPdf_Document* output, TQlxPdf_PageList* copied) {
    ForEachLink(input, [&](int index, TQlxPdfNav_Link* link) {
        TQlxPdf_Page* page = QlxPdf_PageList_Get(copied, index);
        if (page == nullptr) return;
        TQlxPdfNav_LinkList* target = QlxPdf_Page_GetLinks(page);
        TQlxPdfNav_Link* copy = QlxPdfNav_Link_Copy(output, link);
        if (copy != nullptr) {
            QlxPdfNav_LinkList_Add(target, copy);
            Qlx_Release(copy);
        }
        TQlxGeomReal_QuadrilateralList* area = QlxPdfNav_Link_GetActiveArea(link);
        TQlxPdfNav_WebLink* made =
            QlxPdfNav_WebLink_CreateFromQuadrilateralsA(output, area, "https://example.org/");
        if (made != nullptr) {
            QlxPdfNav_Link_SetBorderStyle(reinterpret_cast<TQlxPdfNav_Link*>(made), nullptr);
            QlxPdfNav_LinkList_Add(target, reinterpret_cast<TQlxPdfNav_Link*>(made));
            ReadLink(reinterpret_cast<TQlxPdfNav_Link*>(made));
            Qlx_Release(made);
        }
        if (area != nullptr) Qlx_Release(area);
        Qlx_Release(target);
        Qlx_Release(page);
    });
}

inline void CopyViewerSettings(TQlxPdf_Document* input, TQlxPdf_Document* output) {
    TQlxPdfNav_ViewerSettings* settings = QlxPdf_Document_GetViewerSettings(input);
    ReadViewerSettings(settings);
    TQlxPdfNav_ViewerSettings* copy = QlxPdfNav_ViewerSettings_Copy(output, settings);
    if (copy != nullptr) {
        ReadViewerSettings(copy);
        QlxPdfNav_ViewerSettings_SetFullScreen(copy, 0);
        RequireNavigation(QlxPdf_Document_SetViewerSettings(output, copy));
        Qlx_Release(copy);
    }
    Qlx_Release(settings);
}

// The pages copied without outline items, then the outline item by item,
// the links and the viewer settings.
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
    CopyLinks(input, output, target);
    CopyViewerSettings(input, output);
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
            ForEachLink(document, [](int, TQlxPdfNav_Link* link) { ReadLink(link); });
            CopyOutline(document, outline);
            Qlx_Release(outline);
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
