// The optional-content groups of a document, read only: the list, each
// group's name and whether it is shown.
#include "calvorin_gantrel_optionalcontent.h"

#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_text.h"

namespace {

constexpr unsigned short kNoName[] = {0};

}  // namespace

QLX_EXPORT TQlxPdf_OptionalContentGroupList* QlxPdf_Document_GetOptionalContentGroups(
    TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdf_OptionalContentGroupList* {
        using R = TQlxPdf_OptionalContentGroupList*;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return HandedOut(new TQlxPdf_OptionalContentGroupList(document));
    });
}

QLX_EXPORT int QlxPdf_OptionalContentGroupList_GetCount(TQlxPdf_OptionalContentGroupList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return list->m_pDocument->GetDocument()->GetOCGCount();
    });
}

QLX_EXPORT TQlxPdf_OptionalContentGroup* QlxPdf_OptionalContentGroupList_Get(
    TQlxPdf_OptionalContentGroupList* list, int index) {
    return Barrier([&]() -> TQlxPdf_OptionalContentGroup* {
        using R = TQlxPdf_OptionalContentGroup*;
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
        PDF::COCG* group = list->m_pDocument->GetDocument()->GetOCG(index);
        if (group == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        return HandedOut(new TQlxPdf_OptionalContentGroup(list->m_pDocument, group, index));
    });
}

QLX_EXPORT size_t QlxPdf_OptionalContentGroup_GetNameW(TQlxPdf_OptionalContentGroup* group,
                                                       unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(group)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
        const unsigned short* name = group->m_pGroup->GetName();
        return WriteTextW(name != nullptr ? name : kNoName, buffer, size);
    });
}

QLX_EXPORT size_t QlxPdf_OptionalContentGroup_GetNameA(TQlxPdf_OptionalContentGroup* group, char* buffer,
                                                       size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(group)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return WriteTextA(group->m_pGroup->GetName(), buffer, size);
    });
}

QLX_EXPORT int QlxPdf_OptionalContentGroup_GetState(TQlxPdf_OptionalContentGroup* group) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(group)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return 1;
        }
        return group->m_pGroup->GetVisible() ? 1 : 0;
    });
}
