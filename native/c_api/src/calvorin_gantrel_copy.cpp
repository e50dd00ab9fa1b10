// Page copy options of the C interface, the copy-flags word they make and
// the checks of a copy against its target.
#include "calvorin_gantrel_copy.h"

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_text.h"
#include "zidive/file/pdffile.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/pdfcopy/pdfcopyoption.h"

using namespace PDF;

namespace {

constexpr CWideLiteral kCreatedStructure("The document has a user created structure tree.");
constexpr CWideLiteral kHasFormFields("The document has explicitly copied or created form fields.");
constexpr CWideLiteral kUnsignedSignatures(
    "Copying unsigned signature fields is not supported if the document has explicitly copied or "
    "created form fields.");
constexpr CWideLiteral kOutlineCopied("The document contains explicitly copied outline items.");
constexpr CWideLiteral kLevelANeedsStructure(
    "Logical structure and tagging information must be copied for PDF/A level A compliance.");

// The bits of the strategy value for copying and for flattening.
unsigned Strategy(std::int32_t value, unsigned copy, unsigned flatten) {
    return value == 1 ? copy : value == 2 ? flatten : 0u;
}

unsigned Bit(bool set, unsigned bit) {
    return set ? bit : 0u;
}

// Whether the source's PDF version, when it has one, is 1.3 or lower.
bool HasOldVersion(const GTL::CInputDocument& source) {
    const ZAZ::CMajorMinorVersion& version = source.GetFile()->GetVersion();
    return version.m_nMajor == 0 || (version.m_nMajor == 1 && version.m_nMinor <= 3);
}

}  // namespace

unsigned CreateCopyOptions(const TQlxPdf_PageCopyOptions* options) {
    if (options == nullptr) return 0x4E3Fu | eSkipPageContent;
    const TQlxPdf_PageCopyOptions& o = *options;
    unsigned word = eMergeOptionalContent | Strategy(o.m_links, eCopyLinks, eFlattenLinks);
    word |= Strategy(o.m_formFields, eCopyFormFields, eFlattenFormFields);
    word |= Bit(o.m_formFields == 4, eAttachWidgets);
    word |= Bit(o.m_signedSignatures == 2, eFlattenSignedSignatures);
    word |= Strategy(o.m_unsignedSignatures, eCopyUnsignedSignatures, eFlattenUnsignedSignatures);
    word |= Strategy(o.m_annotations, eCopyAnnotations, eFlattenAnnotations);
    word |= Bit(o.m_copyOutlineItems, eCopyOutlineItems) |
            Bit(o.m_copyAssociatedFiles, eCopyAssociatedFiles) |
            Bit(o.m_copyLogicalStructure, eCopyLogicalStructure);
    word |= Bit(o.m_formFieldConflictResolution == 2, eRenameConflictingFields);
    word |= Bit(o.m_namedDestinations == 1, eCopyNamedDestinations);
    word |= Bit(o.m_optimizeResources, eOptimizeResources) | Bit(o.m_doNotCopyContent, eSkipPageContent);
    return word;
}

unsigned CreateGroupCopyOptions(const TQlxPdf_PageCopyOptions* options) {
    return options != nullptr ? CreateCopyOptions(options) : CreateCopyOptions(nullptr) & ~eSkipPageContent;
}

CAPIError* AdmitCopy(unsigned word, GTL::COutputDocument& target, GTL::CInputDocument& source) {
    const bool structure = (word & eCopyLogicalStructure) != 0;
    const bool flattenFields = (word & eFlattenFormFields) != 0;
    if (structure && target.GetStructureTreeType() == eStructElemTreeCreated)
        return new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kCreatedStructure.units);
    if ((word & (eCopyFormFields | eCopyUnsignedSignatures)) != 0 && !flattenFields &&
        target.HasOwnFormFields())
        return new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, (word & eCopyFormFields) != 0
                                                             ? kHasFormFields.units
                                                             : kUnsignedSignatures.units);
    if ((word & eCopyOutlineItems) != 0 && target.OutlineItemsCopiedExplicitly())
        return new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kOutlineCopied.units);
    const CCompliance& requested = target.GetRequestedCompliance();
    const CCompliance& theirs = source.GetCompliance();
    if (!requested.CanMergeWith(theirs)) return Failure(QLX_ERROR_CONFORMANCE);
    if (requested.IsPDFA() && requested.GetLevel() == CCompliance::eLevelA && !structure)
        return new CAPIError(QLX_ERROR_CONFORMANCE, kLevelANeedsStructure.units);
    if (!target.GetCompliance().IsCompatibleWith(theirs)) return Failure(QLX_ERROR_CONFORMANCE);
    // The kind is set only now, so that a refused copy leaves the target as
    // it was and a structure tree can still be built on it.
    if (structure) target.SetStructureTreeType(eStructElemTreeCopied);
    if (target.GetCompliance().IsUnset() && HasOldVersion(source)) target.SetCompliance(ePDF14);
    return nullptr;
}

GTL::COutputDocument* MergedCopyTarget(ZAZ::CLastErrorSetter& lastError, TQlxPdf_Document& target,
                                       TQlxPdf_Document& source, TCopyCheckOrder order) {
    using R = GTL::COutputDocument*;
    GTL::COutputDocument* output = target.GetOutputDocument();
    GTL::CInputDocument* input = source.GetInputDocument();
    const bool sourceFirst = order == TCopyCheckOrder::eSourceFirst;
    if (sourceFirst && input == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (output == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
    if (input == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (!output->MergeCompliance(input)) return Refused<R>(lastError, QLX_ERROR_CONFORMANCE);
    return output;
}

// ---- The options handle --------------------------------------------------------------

namespace {

template <class R, class M>
R GetSetting(TQlxPdf_PageCopyOptions* options, M TQlxPdf_PageCopyOptions::*setting) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(options)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return R();
    }
    return static_cast<R>(options->*setting);
}

// Any value is stored: one an enumeration does not list selects no bit.
template <class M, class V>
bool SetSetting(TQlxPdf_PageCopyOptions* options, M TQlxPdf_PageCopyOptions::*setting, V value) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(options)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    options->*setting = static_cast<M>(value);
    return true;
}

}  // namespace

QLX_EXPORT TQlxPdf_PageCopyOptions* QlxPdf_PageCopyOptions_New(void) {
    return Barrier([&]() -> TQlxPdf_PageCopyOptions* {
        ZAZ::CLastErrorSetter lastError;
        auto* options = new TQlxPdf_PageCopyOptions();
        options->OnAddRef();
        return options;
    });
}

#define CVRN_COPY_SETTING(Stem, Type, member)                                                         \
    QLX_EXPORT Type QlxPdf_PageCopyOptions_Get##Stem(TQlxPdf_PageCopyOptions* options) {              \
        return Barrier([&] { return GetSetting<Type>(options, &TQlxPdf_PageCopyOptions::member); });  \
    }                                                                                                 \
    QLX_EXPORT bool QlxPdf_PageCopyOptions_Set##Stem(TQlxPdf_PageCopyOptions* options, Type value) {  \
        return Barrier([&] { return SetSetting(options, &TQlxPdf_PageCopyOptions::member, value); }); \
    }

CVRN_COPY_SETTING(Links, TQlxPdf_CopyStrategy, m_links)
CVRN_COPY_SETTING(FormFields, TQlxPdf_FormFieldCopyStrategy, m_formFields)
CVRN_COPY_SETTING(SignedSignatures, TQlxPdf_RemovalStrategy, m_signedSignatures)
CVRN_COPY_SETTING(UnsignedSignatures, TQlxPdf_CopyStrategy, m_unsignedSignatures)
CVRN_COPY_SETTING(Annotations, TQlxPdf_CopyStrategy, m_annotations)
CVRN_COPY_SETTING(CopyOutlineItems, bool, m_copyOutlineItems)
CVRN_COPY_SETTING(CopyAssociatedFiles, bool, m_copyAssociatedFiles)
CVRN_COPY_SETTING(CopyLogicalStructure, bool, m_copyLogicalStructure)
CVRN_COPY_SETTING(FormFieldConflictResolution, TQlxPdf_NameConflictResolution, m_formFieldConflictResolution)
CVRN_COPY_SETTING(NamedDestinations, TQlxPdf_NamedDestinationCopyStrategy, m_namedDestinations)
CVRN_COPY_SETTING(OptimizeResources, bool, m_optimizeResources)
CVRN_COPY_SETTING(DoNotCopyContent, bool, m_doNotCopyContent)
#undef CVRN_COPY_SETTING

// Optional content groups are always merged: there is no setting to store.
QLX_EXPORT TQlxPdf_NameConflictResolution
QlxPdf_PageCopyOptions_GetOcgConflictResolution(TQlxPdf_PageCopyOptions* options) {
    return Barrier([&]() -> TQlxPdf_NameConflictResolution {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(options)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return 0;
        }
        return 1;
    });
}

QLX_EXPORT bool QlxPdf_PageCopyOptions_SetOcgConflictResolution(TQlxPdf_PageCopyOptions* options,
                                                                TQlxPdf_NameConflictResolution) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(options)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        return true;
    });
}
