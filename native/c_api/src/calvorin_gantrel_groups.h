// The group handle: a form XObject of an output document that content is
// drawn into.
#pragma once

#include <cstdint>

#include "calvorin_gantrel_handles.h"
#include "radeze/bselog.h"
#include "zidive/gtl/gtlcontent.h"

// A group of an output document, a child of its document handle.
struct TQlxPdfContent_Group : TModelChild<TQlxPdfContent_Group> {
    TQlxPdfContent_Group(TQlxPdf_Document* document, ZAZ::CObjectPtr<PDF::GTL::CGroup> group)
        : TModelChild(document), m_pGroup(std::move(group)) {}

    // A group still waiting for its content is logged: it stays in the
    // document with an empty form.
    bool DoClose() override {
        if (m_pGroup != nullptr && m_pGroup->CanAddContentStream(false))
            CVRN_LOG_ERROR(ZAZ::Logging::sz_CApi, "Closing Group that has not been serialized yet.");
        return TModelChild::DoClose();
    }
    // Of the form object's address, which equality compares.
    std::uint32_t GetHashCode() const override {
        const PDF::CObject* form = m_pGroup != nullptr ? m_pGroup->GetGroupObject().Get() : nullptr;
        return Crc32(0, &form, sizeof form);
    }
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    bool IsEqualTo(TQlxPdfContent_Group* other) {
        return m_pGroup != nullptr && other->m_pGroup != nullptr && m_pGroup->Equals(other->m_pGroup.Get());
    }

    ZAZ::CObjectPtr<PDF::GTL::CGroup> m_pGroup;
    static constexpr std::tuple kHeld{&TQlxPdfContent_Group::m_pGroup};
};
