// Copying and repairing XMP trees. The copier makes an independent deep copy
// of a tree, qualifiers included, its namespaces interned in a URI pool of
// the caller's choice, so that metadata of one document can go into
// another. The repair is a copy with judgement: it builds a new tree that
// fits the schema descriptions of a pool as far as it can (renaming
// deprecated properties, setting preferred prefixes, moving structure fields
// into their type's namespace, changing array kinds, wrapping single values
// into arrays, putting the default entry of a language alternative first,
// adding required array fields, writing simple values in their canonical
// form) and drops what cannot be made to fit. Every change is reported to
// the error context of the source node concerned, and every drop that loses
// a value is remembered.
//
// The source tree is never changed. Copiers and repairs are stack objects of
// one thread, usable for several runs.
#pragma once

#include "cvrnxmp/xmpschema.h"

namespace XMP {

class CArray;
class CLiteral;
class CMeta;

class CCopier : public IVisitor {
public:
    CCopier() = default;
    CCopier(const CCopier&) = delete;
    CCopier& operator=(const CCopier&) = delete;
    virtual ~CCopier() = default;

    // A copy of source whose root reports to context and whose namespaces
    // are interned in pool (the source's own pool for none). Every node but
    // the root keeps its qualifiers.
    ZAZ::CObjectPtr<CMeta> Copy(CMeta& source, ZAZ::IErrorContext* context, XML::CUriPool* pool);

    // Copies the qualifiers of source onto target.
    virtual void CopyQualifiers(CNode& source, CNode& target);

    // The copy of the node visited last becomes node (none for nothing).
    void Return(CNode* node) { m_result = node; }

    void Visit(CMeta& meta) override;
    void Visit(CStructure& structure) override;
    void Visit(CSeq& seq) override;
    void Visit(CBag& bag) override;
    void Visit(CAlt& alt) override;
    void Visit(CLiteral& literal) override;

protected:
    // A new empty root like source, on the copier's pool and context; it
    // becomes the target root.
    ZAZ::CObjectPtr<CMeta> NewRoot(CMeta& source);
    // Copies the fields of source into target, in order.
    void CopyFields(CStructure& source, CStructure& target);
    // Copies value, a field or qualifier of source in namespace ns: the
    // copy becomes the result and the target pool's URI of ns is answered,
    // with the prefix source's root gives it; none when nothing was made.
    XML::CUri* CopyEntry(const CNode& source, CNode* value, XML::CUri* ns);
    // The target pool's URI for the namespace ns of the source tree.
    XML::CUri* Import(XML::CUri* ns);
    // Gives the target root the prefix source has for sourceNs, unless it
    // already has one for targetNs.
    void CarryPrefix(const CMeta& source, XML::CUri* sourceNs, XML::CUri* targetNs);
    // A new literal of the target root with the text and language of source
    // and copies of its qualifiers.
    ZAZ::CObjectPtr<CLiteral> CopyLiteral(CLiteral& source, const unsigned short* text);

    CMeta* m_pTarget = nullptr;  // held through the result
    ZAZ::CObjectPtr<CNode> m_result;
    ZAZ::IErrorContext* m_pContext = nullptr;
    ZAZ::CObjectPtr<XML::CUriPool> m_pool;

private:
    void CopyArray(CArray& source, CArray* target);
};

class CRepair : public CCopier {
public:
    // Drop a top-level property whose namespace no description covers.
    static constexpr unsigned int kDropUndescribed = 0x1;
    // Drop a top-level property its description does not define.
    static constexpr unsigned int kDropUndefined = 0x2;
    // Drop a structure field its structure type does not define.
    static constexpr unsigned int kDropUndefinedField = 0x4;
    // Wrap a structure or simple value into a single-element array where an
    // array is expected.
    static constexpr unsigned int kWrap = 0x8;
    // Drop a node of the wrong kind, an invalid simple value and an entry of
    // a language alternative without language.
    static constexpr unsigned int kDropMisfits = 0x10;
    // Rename a deprecated top-level property to its replacement.
    static constexpr unsigned int kRename = 0x20;
    // Set the prefix a schema or structure type demands.
    static constexpr unsigned int kRequiredPrefix = 0x40;
    // Set the prefix every described schema or structure type prefers.
    static constexpr unsigned int kPreferredPrefix = 0x80;
    // Give the first entry of a language alternative without default entry
    // the language "x-default".
    static constexpr unsigned int kDefaultLanguage = 0x100;
    // Change an array's kind to the expected one.
    static constexpr unsigned int kArrayKind = 0x200;
    // Move structure fields into their structure type's namespace.
    static constexpr unsigned int kFieldNamespace = 0x400;
    // Make a bare UUID given for a URI an "urn:uuid:" URI.
    static constexpr unsigned int kUuidUri = 0x800;

    // The flags for metadata of PDF documents (0x1000 has no effect here),
    // and those for PDF/A documents, which also drop what no description
    // covers.
    static constexpr unsigned int iPdfOptions = 0x17F8;
    static constexpr unsigned int iPdfaOptions = 0x17FF;

    CRepair() = default;
    ~CRepair() override = default;

    // The repaired copy of source on its own URI pool, reporting to its
    // parent context; none without pool. With extract, the extension schemas
    // of source are read into a pool over pool first. The run holds pool only
    // while it lasts.
    ZAZ::CObjectPtr<CMeta> RepairMetadata(CMeta& source, CSchemaDescriptionPool* pool, unsigned int flags,
                                          bool extract);
    // Whether the last run dropped a value of the source.
    bool HadInformationLoss() const { return m_loss; }

    // Repairs node against type (none: copied without schema rules); the
    // result is the repaired node.
    void RepairNode(CNode& node, CType* type);
    // The node repaired against the array's element type, wrapped into a new
    // array of the array's kind.
    void ReturnSingleElementArray(CNode& node, CArrayType& array);
    void VisitArray(CArray& array, CArrayType::TType kind);

    // Qualifier values are copied without schema rules.
    void CopyQualifiers(CNode& source, CNode& target) override;

    void Visit(CMeta& meta) override;
    void Visit(CStructure& structure) override;
    void Visit(CSeq& seq) override;
    void Visit(CBag& bag) override;
    void Visit(CAlt& alt) override;
    void Visit(CLiteral& literal) override;

private:
    struct CTarget;

    void RepairProperty(CMeta& source, int index);
    // Where a deprecated property goes; false when it is dropped.
    bool Rename(CMeta& source, CNode& node, IPropertyDescription& property, CTarget& target);
    void RepairField(CStructure& source, int index, CStructure& target, CStructTypeDescription* type);
    void AddRequiredArrays(CStructure& source, CStructure& target, CStructTypeDescription& type);
    // A new empty array of the target root.
    CArray* CreateArray(CArrayType::TType kind) const;
    // Repairs the entries of source after the default one into target.
    void RepairEntries(CArray& source, CArray& target, CArrayType* type, CLiteral* defaultEntry);
    // The prefix of targetNs in the new root, as the flags and the
    // description's prefix decide; reports a change to context.
    void SetPrefix(ZAZ::IErrorContext& context, const CMeta& source, XML::CUri* sourceNs, XML::CUri* targetNs,
                   const unsigned short* preferred, bool required);
    // The type a reference names in the pool, else type itself.
    CType* Resolve(CType* type) const;
    // Drops node with the cause: a warning that loses a value, or a note
    // when it does not.
    void Drop(CNode& node, const char16_t* cause, bool loss = true);
    bool Has(unsigned int flag) const { return (m_flags & flag) != 0; }

    ZAZ::CObjectPtr<CSchemaDescriptionPool> m_schemas;
    unsigned int m_flags = 0;
    CType* m_expected = nullptr;
    bool m_loss = false;
};

// The literal reached from node through arrays of exactly one entry, or none.
const CLiteral* getTerminal(const CNode* node);

}  // namespace XMP
