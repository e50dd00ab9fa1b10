// The optional-content handles of the C interface: the list of a document's
// optional-content groups and one group of it. Both read the document model's
// groups, which the document owns; nothing here changes them.
#pragma once

#include <cstdint>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfoptionalcontent.h"

// The groups of a document, a live view: every call asks the document anew,
// so the list always shows its current groups. A child of the document handle.
struct TQlxPdf_OptionalContentGroupList : CDocumentChild {
    using CDocumentChild::CDocumentChild;

    // Valid while the document is open.
    bool OnIsValid() const override { return IsDocumentOpen(); }
    // Lets go of the document.
    bool DoClose() override {
        m_pDocument = nullptr;
        return true;
    }
};

// One group of a document with its position in the document's list, the
// number that optional-content memberships refer to. The document owns the
// group; the handle, a child of the document handle, is closed before the
// document lets its groups go.
struct TQlxPdf_OptionalContentGroup : TComparedModelChild<TQlxPdf_OptionalContentGroup> {
    TQlxPdf_OptionalContentGroup(TQlxPdf_Document* document, PDF::COCG* group, int position)
        : TComparedModelChild(document), m_pGroup(group), m_nPosition(position) {}

    PDF::COCG* m_pGroup;
    int m_nPosition;
    static constexpr std::tuple kHeld{&TQlxPdf_OptionalContentGroup::m_pGroup};
};
