// Groups of the C interface: form XObjects of an output document, created
// empty or copied from a page, painted by a content generator.
#include "calvorin_gantrel_groups.h"

#include <cmath>
#include <cstdint>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_content.h"
#include "calvorin_gantrel_copy.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_paints.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bselog.h"
#include "zidive/gtl/gtldocument.h"

namespace {

// Stored by PaintGroup as the message of its conformance failure.
constexpr CWideLiteral kNoTransparency("Transparency is not supported by the requested conformance level.");

// Stores the failure and gives the null result in one expression, so a check can refuse in a
// single return. R appears only in the return type, so calls must name it.
template <class R>
R* Refuse(ZAZ::CLastErrorSetter& lastError, CAPIError* error) {
    lastError = error;
    return nullptr;
}

// Wraps a group in a new handle with one reference for the caller. The group is moved in without a
// null test, so callers must rule out null first, as both creating functions do.
TQlxPdfContent_Group* Handed(TQlxPdf_Document* document, ZAZ::CObjectPtr<PDF::GTL::CGroup> group) {
    auto* handle = new TQlxPdfContent_Group(document, std::move(group));
    handle->OnAddRef();
    return handle;
}

// Reads a flag of a usable group; false with code 2 otherwise.
template <class Read>
bool GetFlag(TQlxPdfContent_Group* group, Read&& read) {
    // A false result is ambiguous: the flag may be off or the handle unusable. Only the stored
    // error tells the two apart.
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(group)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    return read(*group->m_pGroup);
}

// Sets a flag of a usable group of a writable document: code 1 for an
// opened document, 2 when the group refuses (no group attributes, or
// painted already).
template <class Write>
bool SetFlag(TQlxPdfContent_Group* group, Write&& write) {
    // The checks run from handle to document to group, so the group is not asked to change unless
    // its document can be written.
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(group)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (group->m_pDocument->GetOutputDocument() == nullptr) {
        // The setters report a read-only document as not supported, while the creating functions
        // below report the same message as an illegal argument. Callers can tell the two cases
        // apart by code.
        lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        return false;
    }
    if (!write(*group->m_pGroup)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    return true;
}

}  // namespace

// Builds an empty group whose box starts at the origin. The arguments are checked before the
// output document is touched, so a refused call does not raise its version.
QLX_EXPORT TQlxPdfContent_Group* QlxPdfContent_Group_Create(TQlxPdf_Document* document,
                                                            const TQlxGeomReal_Size* size) {
    return Barrier([&]() -> TQlxPdfContent_Group* {
        ZAZ::CLastErrorSetter lastError;
        // A box of numbers that are not finite would make a file no reader takes.
        if (!IsUsableHandle(document) || size == nullptr || !std::isfinite(size->width) ||
            !std::isfinite(size->height))
            return Refuse<TQlxPdfContent_Group>(lastError, Failure(QLX_ERROR_ILLEGAL_ARGUMENT));
        // An opened document has no output document, so it can take no new group.
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output == nullptr)
            return Refuse<TQlxPdfContent_Group>(
                lastError, new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly));
        const PDF::CCompliance& compliance = output->GetCompliance();
        // A document made for no conformance is written as PDF 1.4 at least, so
        // its groups can be transparency groups.
        if (compliance.IsUnset()) output->SetMinimalVersion(1, 4);
        // ForbidsTransparency is asked only when a conformance is set; without one, the group is
        // made with transparency. A group made without it can be upgraded later, when PaintGroup
        // admits a transparency.
        const bool transparency = compliance.IsUnset() || !ForbidsTransparency(compliance);
        // A size of 200 by 100 gives the box from (0, 0) to (200, 100), which GetSize later reads
        // back as 200 by 100.
        ZAZ::CObjectPtr<PDF::GTL::CGroup> group =
            output->CreateGroup(PDF::CRect(0, 0, size->width, size->height), transparency, true);
        if (group == nullptr) return Refuse<TQlxPdfContent_Group>(lastError, Failure(QLX_ERROR_IO));
        return Handed(document, std::move(group));
    });
}

// The source is the document the page belongs to, and the new group belongs to target. The page
// must come from an input document and target must have an output document; otherwise the result
// is null with an illegal argument stored.
QLX_EXPORT TQlxPdfContent_Group* QlxPdfContent_Group_CopyFromPage(TQlxPdf_Document* target,
                                                                  TQlxPdf_Page* page,
                                                                  TQlxPdf_PageCopyOptions* options) {
    return Barrier([&]() -> TQlxPdfContent_Group* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(target) || !IsUsableHandle(page))
            return Refuse<TQlxPdfContent_Group>(lastError, Failure(QLX_ERROR_ILLEGAL_ARGUMENT));
        // A page of a document without an input side has nothing to copy from and is refused.
        PDF::GTL::CInputDocument* source = page->m_pDocument->GetInputDocument();
        if (source == nullptr)
            return Refuse<TQlxPdfContent_Group>(lastError, Failure(QLX_ERROR_ILLEGAL_ARGUMENT));
        PDF::GTL::COutputDocument* output = target->GetOutputDocument();
        if (output == nullptr)
            return Refuse<TQlxPdfContent_Group>(
                lastError, new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly));
        // The same option word is used for the admission test and for the copy, so what was
        // admitted is exactly what is copied.
        const unsigned word = CreateGroupCopyOptions(options);
        // AdmitCopy answers with null to let the copy go ahead, or with the error to store. It
        // must run before CopyGroup so that a refused copy adds no group to the output.
        if (CAPIError* refusal = AdmitCopy(word, *output, *source))
            return Refuse<TQlxPdfContent_Group>(lastError, refusal);
        ZAZ::CObjectPtr<PDF::GTL::CGroup> group = output->CopyGroup(*page->m_pPage, word);
        if (group == nullptr) return Refuse<TQlxPdfContent_Group>(lastError, Failure(QLX_ERROR_IO));
        // The handle is tied to target, not to the page's document; PaintGroup later compares this
        // document with the generator's.
        return Handed(target, std::move(group));
    });
}

QLX_EXPORT bool QlxPdfContent_Group_GetSize(TQlxPdfContent_Group* group, TQlxGeomReal_Size* size) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(group)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        if (size == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        // The size is taken as differences, so the box need not start at the origin: left 10,
        // right 110, bottom 20 and top 70 give 100 by 50.
        PDF::CRect box;
        group->m_pGroup->GetBBox(box);
        *size = {box.right - box.left, box.top - box.bottom};
        return true;
    });
}

// Makes a new handle on each call, with a reference that the caller must release. Two calls give
// two handles over the same group.
QLX_EXPORT TQlxPdfContent_Content* QlxPdfContent_Group_GetContent(TQlxPdfContent_Group* group) {
    return Barrier([&]() -> TQlxPdfContent_Content* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(group)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return nullptr;
        }
        auto* content = new TQlxPdfContent_Content(group->m_pDocument, group->m_pGroup.Get());
        content->OnAddRef();
        return content;
    });
}

// False also stands for an unusable handle; see GetFlag.
QLX_EXPORT bool QlxPdfContent_Group_GetIsolated(TQlxPdfContent_Group* group) {
    return Barrier(
        [&]() -> bool { return GetFlag(group, [](PDF::GTL::CGroup& g) { return g.IsIsolated(); }); });
}

QLX_EXPORT bool QlxPdfContent_Group_SetIsolated(TQlxPdfContent_Group* group, bool isolated) {
    return Barrier([&]() -> bool {
        // The flag arrives through a C interface, and just the byte value 1 counts as set.
        const bool value = static_cast<unsigned char>(isolated) == 1;
        return SetFlag(group, [value](PDF::GTL::CGroup& g) { return g.SetIsolated(value); });
    });
}

QLX_EXPORT bool QlxPdfContent_Group_GetKnockout(TQlxPdfContent_Group* group) {
    return Barrier(
        [&]() -> bool { return GetFlag(group, [](PDF::GTL::CGroup& g) { return g.IsKnockOut(); }); });
}

// Follows the same path as SetIsolated, including the refusal once the group has been painted.
QLX_EXPORT bool QlxPdfContent_Group_SetKnockout(TQlxPdfContent_Group* group, bool knockout) {
    return Barrier([&]() -> bool {
        const bool value = static_cast<unsigned char>(knockout) == 1;
        return SetFlag(group, [value](PDF::GTL::CGroup& g) { return g.SetKnockOut(value); });
    });
}

namespace {

// A transparency counts when it blends or is not opaque; admitting it
// upgrades the groups made without transparency.
bool AdmitGroupTransparency(PDF::GTL::COutputDocument& output,
                            const TQlxPdfContent_Transparency* transparency) {
    // A null transparency, or blend mode 0 with an alpha of 1 or more, changes nothing in the
    // output and passes under any conformance. An alpha of 0.5 or another blend mode has to be
    // admitted.
    if (transparency == nullptr || (transparency->m_blendMode == 0 && transparency->m_alpha >= 1))
        return true;
    // Refusal comes before the upgrade, so a document that does not admit transparency keeps its
    // groups as they were made.
    if (!AdmitTransparency(output)) return false;
    output.UpgradeDelayedTransparencyGroups();
    return true;
}

}  // namespace

// An unusable generator is code 2; faults in the other arguments are code 3, and a refused
// transparency has the conformance code.
QLX_EXPORT bool QlxPdfContent_ContentGenerator_PaintGroup(TQlxPdfContent_ContentGenerator* generator,
                                                          TQlxPdfContent_Group* group,
                                                          const TQlxGeomReal_Rectangle* target,
                                                          TQlxPdfContent_Transparency* transparency) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(generator)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        // A group can be painted only within its own document, so the documents of the two handles
        // must be the same object.
        if (!IsUsableHandle(group) || group->m_pDocument != generator->m_pDocument) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        PDF::GTL::COutputDocument* output = group->m_pDocument->GetOutputDocument();
        // canPaintGroup is asked before transparency is admitted, because admission may upgrade
        // groups of the document and should not happen for a paint that is refused anyway.
        if (output == nullptr || !generator->m_pGenerator->canPaintGroup(*group->m_pGroup)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        if (!AdmitGroupTransparency(*output, transparency)) {
            lastError = new CAPIError(QLX_ERROR_CONFORMANCE, kNoTransparency.units);
            return false;
        }
        // Without a target the rectangle is a mere placeholder: the call below passes a null
        // pointer in its place.
        const cvrn::ContentGenerator::Rectangle rect =
            target != nullptr
                ? cvrn::ContentGenerator::Rectangle{target->left, target->right, target->top, target->bottom}
                : cvrn::ContentGenerator::Rectangle{};
        // The defaults, mode 0 and alpha 1, are the values AdmitGroupTransparency lets through as
        // plain opaque painting.
        const int blendMode = transparency != nullptr ? transparency->m_blendMode : 0;
        const double alpha = transparency != nullptr ? transparency->m_alpha : 1.0;
        try {
            if (generator->m_pGenerator->paintGroup(*group->m_pGroup, target != nullptr ? &rect : nullptr,
                                                    blendMode, alpha))
                return true;
        } catch (const ZAZ::CError* error) {
            // Core errors are thrown as pointers. The handler takes a pointer to const, so the
            // const has to be cast away to wrap the error as the cause of the stored one.
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, const_cast<ZAZ::CError*>(error));
            return false;
        }
        // Reached when paintGroup returns false without throwing; there is then no inner error to
        // attach.
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    });
}
