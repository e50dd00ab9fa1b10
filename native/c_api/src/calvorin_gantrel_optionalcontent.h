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
struct TQlxPdf_OptionalContentGroupList : CApiObject {
    explicit TQlxPdf_OptionalContentGroupList(TQlxPdf_Document* document)
        : CApiObject(document), m_pDocument(document) {}

    // Valid while the document is open.
    bool OnIsValid() const override { return m_pDocument != nullptr && IsUsableHandle(m_pDocument); }
    // Lets go of the document.
    bool DoClose() override {
        m_pDocument = nullptr;
        return true;
    }

    // The parent, not referenced: the document closes its children first.
    TQlxPdf_Document* m_pDocument;
};

// One group of a document with its position in the document's list, the
// number that optional-content memberships refer to. The document owns the
// group; the handle, a child of the document handle, is closed before the
// document lets its groups go.
struct TQlxPdf_OptionalContentGroup : CApiObject {
    TQlxPdf_OptionalContentGroup(TQlxPdf_Document* document, PDF::COCG* group, int position)
        : CApiObject(document), m_pDocument(document), m_pGroup(group), m_nPosition(position) {}

    // Valid while it holds a group and its document is open.
    bool OnIsValid() const override {
        return m_pGroup != nullptr && m_pDocument != nullptr && IsUsableHandle(m_pDocument);
    }
    // Lets go of the group and the document.
    bool DoClose() override {
        m_pGroup = nullptr;
        m_pDocument = nullptr;
        return true;
    }
    // Handles of one group are equal and hash alike.
    std::uint32_t GetHashCode() const override {
        const PDF::COCG* group = m_pGroup;
        return Crc32(0, &group, sizeof group);
    }
    using CApiObject::Equals;
    bool Equals(CApiObject* other) override { return other->Equals(this); }
    bool Equals(TQlxPdf_OptionalContentGroup* other) override { return other->m_pGroup == m_pGroup; }

    // The parent, not referenced: the document closes its children first.
    TQlxPdf_Document* m_pDocument;
    PDF::COCG* m_pGroup;
    int m_nPosition;
};
