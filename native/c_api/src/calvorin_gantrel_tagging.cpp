// Tagging of generated content in the C interface: what a content generator
// paints is marked as the content of a structure element or as an artifact
// through the page's marked-content tagger, and the elements tagged are
// tracked for the parent tree the document's close writes.
#include <iterator>
#include <memory>

#include "calvorin_gantrel_content.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_extraction.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_metadata.h"
#include "calvorin_gantrel_structure.h"
#include "calvorin_gantrel_text.h"

namespace {

// The answer of a tagging operation of the helper layer: a refusal gives
// code 3 with its text.
bool Tagged(ZAZ::CLastErrorSetter& lastError, const cvrn::Result<cvrn::Ok>& result) {
    if (result.ok()) return true;
    return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, CWideArgument(result.error().message.c_str()));
}

// Runs tag on a usable generator's helper; code 2 otherwise.
template <class F>
bool Tag(TQlxPdfContent_ContentGenerator* generator, F tag) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(generator)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
    return tag(lastError, *generator->m_pGenerator);
}

constexpr CWideLiteral kElementElsewhere("The content element object belongs to a different document.");

// The artifact types, by their number; 0 has none.
constexpr const char* kArtifactTypes[] = {"", "Background", "Layout", "Page", "Pagination"};

}  // namespace

QLX_EXPORT bool QlxPdfContent_ContentGenerator_TagAsA(TQlxPdfContent_ContentGenerator* generator,
                                                      TQlxPdfStructure_Node* node, const char* language) {
    return Barrier([&]() -> bool {
        return Tag(generator, [&](ZAZ::CLastErrorSetter& lastError, cvrn::ContentGenerator& g) {
            cvrn::StructElem* element = IsUsableHandle(node) ? node->Element() : nullptr;
            if (element == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
            // The parent tree may name elements of the document written only.
            if (node->m_pDocument != generator->m_pDocument)
                return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kNodeElsewhere.units);
            // The helper layer files the element under the page written on.
            return Tagged(lastError, g.tagAs(*element, language != nullptr ? language : ""));
        });
    });
}

QLX_EXPORT bool QlxPdfContent_ContentGenerator_TagAsW(TQlxPdfContent_ContentGenerator* generator,
                                                      TQlxPdfStructure_Node* node,
                                                      const unsigned short* language) {
    return Barrier([&]() -> bool {
        if (language == nullptr) return QlxPdfContent_ContentGenerator_TagAsA(generator, node, nullptr);
        const ZAZ::CStringAdapter<unsigned short, char> narrow(language);
        return QlxPdfContent_ContentGenerator_TagAsA(generator, node, narrow);
    });
}

QLX_EXPORT bool QlxPdfContent_ContentGenerator_TagAsArtifact(TQlxPdfContent_ContentGenerator* generator,
                                                             TQlxPdfContent_ArtifactType type) {
    return Barrier([&]() -> bool {
        return Tag(generator, [&](ZAZ::CLastErrorSetter& lastError, cvrn::ContentGenerator& g) {
            if (type < 0 || type >= static_cast<int>(std::size(kArtifactTypes))) return true;
            return Tagged(lastError, g.tagAsArtifact(kArtifactTypes[type]));
        });
    });
}

QLX_EXPORT bool QlxPdfContent_ContentGenerator_StopTagging(TQlxPdfContent_ContentGenerator* generator) {
    return Barrier([&]() -> bool {
        return Tag(generator, [](ZAZ::CLastErrorSetter& lastError, cvrn::ContentGenerator& g) {
            return Tagged(lastError, g.stopTagging());
        });
    });
}

// An element of the generator's document (a copy, QlxPdfContent_ContentElement_Copy)
// is written in its own states; a refusal of the writer gives code 10.
QLX_EXPORT bool QlxPdfContent_ContentGenerator_AppendContentElement(
    TQlxPdfContent_ContentGenerator* generator, TQlxPdfContent_ContentElement* element) {
    return Barrier([&]() -> bool {
        return Tag(generator, [&](ZAZ::CLastErrorSetter& lastError, cvrn::ContentGenerator& g) {
            if (!IsUsableHandle(element)) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
            if (element->m_pDocument != generator->m_pDocument)
                return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kElementElsewhere.units);
            std::shared_ptr<PDF::Edit::CElement> shared =
                cvrn::zaz_ptr_to_shared_ptr(element->m_pElement.Get());
            try {
                g.append(shared);
            } catch (const ZAZ::CContextError* error) {
                lastError = new CAPIError(QLX_ERROR_GENERIC, const_cast<ZAZ::CContextError*>(error));
                return false;
            }
            return true;
        });
    });
}
