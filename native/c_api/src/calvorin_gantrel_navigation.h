// The outline handles of the C interface: an item, the list of the children
// of the outline root or of an item, and the settings of an outline copy.
#pragma once

#include <cstdint>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "zidive/document/pdfoutline.h"

// One outline item of a document; handles over one item are equal.
struct TQlxPdfNav_OutlineItem : TComparedModelChild<TQlxPdfNav_OutlineItem> {
    TQlxPdfNav_OutlineItem(TQlxPdf_Document* document, PDF::COutlineItem* item)
        : TComparedModelChild(document), m_pItem(item) {}

    ZAZ::CObjectPtr<PDF::COutlineItem> m_pItem;
    static constexpr std::tuple kHeld{&TQlxPdfNav_OutlineItem::m_pItem};
};

// The children of an outline node, a live view of them.
struct TQlxPdfNav_OutlineItemList : TModelChild<TQlxPdfNav_OutlineItemList> {
    TQlxPdfNav_OutlineItemList(TQlxPdf_Document* document, PDF::COutline* node)
        : TModelChild(document), m_pNode(node) {}

    ZAZ::CObjectPtr<PDF::COutline> m_pNode;
    static constexpr std::tuple kHeld{&TQlxPdfNav_OutlineItemList::m_pNode};
};

// The settings of an outline copy; a value holder that belongs to no
// document.
struct TQlxPdfNav_OutlineCopyOptions : CApiObject {
    bool OnIsValid() const override { return true; }
    bool DoClose() override { return true; }
    // CRC-32 over the flag as 0 or 1, then the strategy, each as 4 bytes
    // little-endian.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdfNav_OutlineCopyOptions* other) {
        return other->m_copyLogicalStructure == m_copyLogicalStructure &&
               other->m_namedDestinations == m_namedDestinations;
    }

    bool m_copyLogicalStructure = true;
    TQlxPdf_NamedDestinationCopyStrategy m_namedDestinations = 1;
};
