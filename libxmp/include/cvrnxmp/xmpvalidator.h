// Validation of an XMP tree against schema descriptions: for every top-level
// property its namespace must be described, written with the preferred (or
// demanded) prefix, and define the property, which must not be deprecated;
// then the value is walked against its value type (array kinds, structure
// fields and namespaces, the lexical forms of simple values, language
// qualifiers). The extension schemas a tree carries may be read first and
// their type references checked.
//
// Findings go to the error context of the node concerned (the root for the
// property checks), so they carry the node's path; those of one run pass a
// cap of CFindingCap::kMaxFindings, as a parse's do. A run never stops at a
// finding and never changes the tree; its result tells whether a failing
// finding occurred. Validators are stack objects of one thread, usable for
// several runs.
#pragma once

#include <cstdint>

#include "cvrnxmp/xmpschema.h"
#include "radeze/bsedate.h"

namespace XMP {

class CArray;

// Whether every field of date lies in the calendar (a month of 1 to 12, a day
// that month has, leap years counted, a time of day, a zone offset under a
// day). The date parser reads the form only: a 13th month or a 45th day pass
// it.
bool IsInCalendar(const ZAZ::CDate& date);

class CValidator : public IVisitor {
public:
    // A set of the flags below, passed by value.
    class COptions {
    public:
        // A property whose namespace no description covers is reported.
        static constexpr std::uint32_t kMissingSchema = 0x1;
        // A property its description does not define is reported.
        static constexpr std::uint32_t kUndefinedProperty = 0x2;
        // A deprecated property with a required replacement is an error
        // (its value is not checked); a structure field its type does not
        // define is reported.
        static constexpr std::uint32_t kDeprecatedAndFields = 0x4;
        // Whitespace around numbers and the forms of URI, URL, Rational and
        // Point values are checked; fields required only strictly are
        // required.
        static constexpr std::uint32_t kStrict = 0x8;

        constexpr COptions(std::uint32_t flags = 0) : m_flags(flags) {}  // NOLINT: options are plain flags
        constexpr bool Has(std::uint32_t flag) const { return (m_flags & flag) != 0; }
        constexpr std::uint32_t GetFlags() const { return m_flags; }

    private:
        std::uint32_t m_flags;
    };

    static const COptions s_pdfa1Options;
    static const COptions s_pdfa2Options;

    CValidator() = default;
    CValidator(const CValidator&) = delete;
    CValidator& operator=(const CValidator&) = delete;
    virtual ~CValidator() = default;

    // False at once without pool. With extract, the tree's extension schemas
    // are read into a new pool over pool (with override as its flag) and
    // their type references checked first. The run holds a reference on pool
    // and drops it at the end, so the caller must hold its own.
    bool ValidateMetadata(CMeta& meta, CSchemaDescriptionPool* pool, COptions options, bool extract,
                          bool override);
    // Checks node against type (none: the value is not checked); language
    // tells that the node needs an xml:lang.
    void ValidateNode(CNode& node, CType* type, bool language);

    void Visit(CMeta& meta) override;
    void Visit(CStructure& structure) override;
    void Visit(CSeq& seq) override;
    void Visit(CBag& bag) override;
    void Visit(CAlt& alt) override;
    void Visit(CLiteral& literal) override;

private:
    void CheckProperty(CMeta& meta, int index);
    void CheckDeprecated(CMeta& meta, const IPropertyDescription& property, XML::CUri* ns,
                         const unsigned short* name, bool& checkValue);
    void CheckArray(CArray& array, CArrayType::TType kind);
    void CheckStructNamespace(CStructure& structure, CStructTypeDescription& type);
    void CheckRequiredFields(CStructure& structure, const CStructTypeDescription& type);
    void CheckFields(CStructure& structure, const CStructTypeDescription& type);
    void CheckBuiltin(CLiteral& literal, CBuiltinTypeDescription::TType type);
    // The prefix check of a namespace against the one a description prefers.
    void CheckPrefix(ZAZ::IErrorContext& context, CMeta& meta, XML::CUri* ns, const unsigned short* preferred,
                     bool required);
    // A wrong value of the expected type at node.
    void WrongValue(CNode& node, TPDFErrorCode code);
    // Reports error to context; a failing one clears the result.
    void Report(ZAZ::IErrorContext& context, ZAZ::CContextError* error, bool failing);

    bool m_result = true;
    ZAZ::CObjectPtr<CSchemaDescriptionPool> m_pool;
    CType* m_expected = nullptr;
    COptions m_options;
    bool m_language = false;
};

// Checks that every type reference of the extension schemas can be resolved.
class CSchemaValidator : public CSchemaConstTraverser {
public:
    CSchemaValidator() = default;
    CSchemaValidator(const CSchemaValidator&) = delete;
    CSchemaValidator& operator=(const CSchemaValidator&) = delete;
    virtual ~CSchemaValidator() = default;

    // Whether every reference used by the descriptions of schemas names a
    // type of pool; each one that does not is reported to context.
    bool ValidateSchemas(const CSchemaMap& schemas, CSchemaDescriptionPool* pool,
                         ZAZ::IErrorContext* context);

    void Visit(const CTypeReference* type) override;
    using CSchemaConstTraverser::Visit;

private:
    ZAZ::CObjectPtr<CSchemaDescriptionPool> m_pool;
    ZAZ::IErrorContext* m_context = nullptr;
    bool m_result = true;
};

}  // namespace XMP
