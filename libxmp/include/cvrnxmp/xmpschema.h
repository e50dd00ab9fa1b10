// XMP schema descriptions: the value types of properties and structure
// fields, the description of one namespace with its properties and named
// types, the pools that collect descriptions over parent pools, and the
// traversers that walk a description; and the extension-schema form in
// which a PDF/A packet describes its own properties, read into a pool and
// written from descriptions.
//
// Properties and fields point at ad hoc types: a reference to a named type,
// an array or a choice. Named types (builtin, simple, structure) are reached
// only by the name a reference holds, resolved through a pool. A schema
// description owns every type object that its factory operations create; the
// raw pointers they answer carry no reference of the caller's. Names are
// compared exactly, unit for unit; only the keywords of value-type texts are
// matched without regard to case. Nothing here reports errors: lookups of
// absent names give null. Objects are built on one thread, then only read.
#pragma once

#include "cvrnxml/xmluri.h"
#include "cvrnxmp/xmpnode.h"
#include "radeze/bseobject.h"
#include "radeze/bsestring.h"

namespace XMP {

using TString = ZAZ::CBasicString<unsigned short>;

// 0 false, 1 true, 2 true only under strict checking.
using TBool = int;

class ISchemaVisitor;
class ISchemaConstVisitor;
class CSchemaDescription;
class CPropertyDescription;
class CBuiltinTypeDescription;
class CSimpleTypeDescription;
class CArrayType;
class CChoiceType;
class CStructTypeDescription;
class CTypeReference;
class CFieldDescription;

// ------------------------------------------------------------------ visitors

// Each Accept calls the slot of the object's most derived class.
class ISchemaVisitor {
public:
    virtual void Visit(CSchemaDescription* schema) = 0;
    virtual void Visit(CPropertyDescription* property) = 0;
    virtual void Visit(CBuiltinTypeDescription* type) = 0;
    virtual void Visit(CSimpleTypeDescription* type) = 0;
    virtual void Visit(CArrayType* type) = 0;
    virtual void Visit(CChoiceType* type) = 0;
    virtual void Visit(CStructTypeDescription* type) = 0;
    virtual void Visit(CTypeReference* type) = 0;
    virtual void Visit(CFieldDescription* field) = 0;

protected:
    ~ISchemaVisitor() = default;
};

class ISchemaConstVisitor {
public:
    virtual void Visit(const CSchemaDescription* schema) = 0;
    virtual void Visit(const CPropertyDescription* property) = 0;
    virtual void Visit(const CBuiltinTypeDescription* type) = 0;
    virtual void Visit(const CSimpleTypeDescription* type) = 0;
    virtual void Visit(const CArrayType* type) = 0;
    virtual void Visit(const CChoiceType* type) = 0;
    virtual void Visit(const CStructTypeDescription* type) = 0;
    virtual void Visit(const CTypeReference* type) = 0;
    virtual void Visit(const CFieldDescription* field) = 0;

protected:
    ~ISchemaConstVisitor() = default;
};

// --------------------------------------------------------------------- types

class CType : public ZAZ::CObject {
public:
    bool OnIsValid() const override { return true; }
    virtual const TString& GetName() const = 0;
    virtual void Accept(ISchemaVisitor* visitor) = 0;
    virtual void Accept(ISchemaConstVisitor* visitor) const = 0;
};

// What a property or field points at.
class CAdHocType : public CType {
public:
    // Appends the text that spells the whole type ("bag Text"); never clears.
    virtual void GetFullName(TString& text) const { text += GetName(); }
};

// A named type by its name; its full name is the name.
class CTypeReference : public CAdHocType {
public:
    explicit CTypeReference(const unsigned short* name) : m_name(name) {}
    const TString& GetName() const override { return m_name; }
    void Accept(ISchemaVisitor* visitor) override;
    void Accept(ISchemaConstVisitor* visitor) const override;

private:
    TString m_name;
};

// An array or choice over an element type that it does not own.
class CContainerType : public CAdHocType {
public:
    explicit CContainerType(CAdHocType& element) : m_element(&element) {}
    CAdHocType* GetElementType() { return m_element; }
    const CAdHocType* GetElementType() const { return m_element; }
    // The name, a space and the element's full name.
    void GetFullName(TString& text) const override;

private:
    CAdHocType* m_element;
};

class CArrayType : public CContainerType {
public:
    enum TType : int { eSeq = 0, eBag = 1, eAlt = 2 };

    CArrayType(TType type, CAdHocType& element, bool langQualifier)
        : CContainerType(element), m_type(type), m_langQualifier(langQualifier) {}
    TType GetArrayType() const { return m_type; }
    bool GetElementsNeedLangQualifier() const { return m_langQualifier; }
    // "seq", "bag", "alt", or "lang alt" for an alt with language qualifiers.
    const TString& GetName() const override;
    // A language alternative is "lang alt" whatever its element.
    void GetFullName(TString& text) const override;
    void Accept(ISchemaVisitor* visitor) override;
    void Accept(ISchemaConstVisitor* visitor) const override;

private:
    TType m_type;
    bool m_langQualifier;
};

class CChoiceType : public CContainerType {
public:
    CChoiceType(bool open, CAdHocType& element) : CContainerType(element), m_open(open) {}
    bool IsOpen() const { return m_open; }
    // "open choice of" or "closed choice of".
    const TString& GetName() const override;
    void Accept(ISchemaVisitor* visitor) override;
    void Accept(ISchemaConstVisitor* visitor) const override;

private:
    bool m_open;
};

// A named type: builtin, simple or structure.
class CTypeDescription : public CType {
public:
    virtual const TString& GetDescription() const = 0;
};

class CBuiltinTypeDescription : public CTypeDescription {
public:
    enum TType : int {
        eBoolean = 0,
        eDate = 1,
        eInteger = 2,
        eLocale = 3,
        eReal = 4,
        eMIMEType = 5,
        eProperName = 6,
        eText = 7,
        eURI = 8,
        eURL = 9,
        eXPath = 10,
        eNone = 11,
        eRational = 12,
        ePoint = 13,
    };

    explicit CBuiltinTypeDescription(TType type) : m_type(type) {}
    TType GetType() const { return m_type; }
    // The empty text for eNone and for values past ePoint.
    const TString& GetName() const override;
    // Always empty.
    const TString& GetDescription() const override;
    void Accept(ISchemaVisitor* visitor) override;
    void Accept(ISchemaConstVisitor* visitor) const override;

private:
    TType m_type;
};

class CSimpleTypeDescription : public CTypeDescription {
public:
    CSimpleTypeDescription(const unsigned short* name, const unsigned short* description)
        : m_name(name), m_description(description) {}
    const TString& GetName() const override { return m_name; }
    const TString& GetDescription() const override { return m_description; }
    void Accept(ISchemaVisitor* visitor) override;
    void Accept(ISchemaConstVisitor* visitor) const override;

private:
    TString m_name;
    TString m_description;
};

// ------------------------------------------------------------------- fields

class IFieldDescription : public virtual ZAZ::IObject {
public:
    virtual const TString& GetDescription() const = 0;
    virtual const TString& GetName() const = 0;
    virtual CAdHocType* GetValueType() = 0;
    virtual const CAdHocType* GetValueType() const = 0;
    virtual TBool IsRequired() const = 0;

protected:
    ~IFieldDescription() = default;
};

class CFieldDescription : public ZAZ::CObject, public virtual IFieldDescription {
public:
    // The value type is not owned: the schema description that made it
    // keeps it alive.
    CFieldDescription(const unsigned short* description, const unsigned short* name, CAdHocType* valueType,
                      TBool required)
        : m_description(description), m_name(name), m_valueType(valueType), m_required(required) {}

    bool OnIsValid() const override { return true; }
    const TString& GetDescription() const override { return m_description; }
    const TString& GetName() const override { return m_name; }
    CAdHocType* GetValueType() override { return m_valueType; }
    const CAdHocType* GetValueType() const override { return m_valueType; }
    TBool IsRequired() const override { return m_required; }
    virtual void Accept(ISchemaVisitor* visitor);
    virtual void Accept(ISchemaConstVisitor* visitor) const;

private:
    TString m_description;
    TString m_name;
    CAdHocType* m_valueType;
    TBool m_required;
};

// Objects of class T in a map keyed by UTF-16 text, one reference each, in
// the order keys were first entered; a replaced entry keeps its place.
template <class T>
class CTypedObjectMap {
public:
    void Add(const unsigned short* key, T* object) { m_map.AddEntry(key, object); }
    T* Get(const unsigned short* key) const { return Cast(m_map[key]); }
    ZAZ::CObjectPtr<ZAZ::IObject> Delete(const unsigned short* key) { return m_map.Delete(key); }
    int GetBegin() const { return m_map.GetBegin(); }
    int GetEnd() const { return m_map.GetEnd(); }
    int GetNext(int index) const { return m_map.GetNext(index); }
    const unsigned short* GetKey(int index) const { return m_map.GetKey(index); }
    T* GetValue(int index) const { return Cast(m_map.GetValue(index)); }

private:
    static T* Cast(ZAZ::IObject* object) { return object != nullptr ? dynamic_cast<T*>(object) : nullptr; }

    ZAZ::CIObjectMap<unsigned short*> m_map;
};

class CStructTypeDescription : public CTypeDescription {
public:
    // Takes a reference to the URI, which may be null.
    CStructTypeDescription(const unsigned short* name, const unsigned short* description,
                           XML::CUri* namespaceUri, const unsigned short* preferredPrefix,
                           bool prefixIsRequired);
    ~CStructTypeDescription() override;

    const TString& GetName() const override { return m_name; }
    const TString& GetDescription() const override { return m_description; }
    XML::CUri* GetNamespaceUri() { return m_namespaceUri; }
    const XML::CUri* GetNamespaceUri() const { return m_namespaceUri; }
    // Null when the prefix is empty.
    const unsigned short* GetPreferredPrefix() const;
    bool GetPrefixIsRequired() const { return m_prefixIsRequired; }

    // Enters a new field under its name, replacing (in its place) and
    // releasing a field of that name; the structure owns the result.
    CFieldDescription* CreateField(const unsigned short* name, CAdHocType* valueType,
                                   const unsigned short* description, TBool required);
    CFieldDescription* GetField(const unsigned short* name) const { return m_fields.Get(name); }
    int GetFieldBegin() const { return m_fields.GetBegin(); }
    int GetFieldEnd() const { return m_fields.GetEnd(); }
    int GetFieldNext(int index) const { return m_fields.GetNext(index); }
    CFieldDescription* GetFieldValue(int index) { return m_fields.GetValue(index); }
    const CFieldDescription* GetFieldValue(int index) const { return m_fields.GetValue(index); }

    void Accept(ISchemaVisitor* visitor) override;
    void Accept(ISchemaConstVisitor* visitor) const override;

private:
    TString m_name;
    TString m_description;
    XML::CUri* m_namespaceUri;
    TString m_preferredPrefix;
    bool m_prefixIsRequired;
    CTypedObjectMap<CFieldDescription> m_fields;
};

// --------------------------------------------------------------- properties

class IPropertyDescription : public virtual IFieldDescription {
public:
    enum TCategory : int { eInternal = 0, eExternal = 1 };

    virtual TCategory GetCategory() const = 0;
    // The namespace of the replacement of a deprecated property.
    virtual XML::CUri* GetUseInsteadSchema() = 0;
    virtual XML::CUri* GetUseInsteadSchema() const = 0;
    // The replacement's name; empty when the property is not deprecated.
    virtual const TString& GetUseInsteadName() const = 0;
    virtual bool GetUseInsteadRequired() const = 0;

protected:
    ~IPropertyDescription() = default;
};

class CPropertyDescription : public virtual IPropertyDescription, public CFieldDescription {
public:
    CPropertyDescription(const unsigned short* description, const unsigned short* name, TCategory category,
                         CAdHocType* valueType, TBool required, XML::CUri* useInsteadSchema,
                         const unsigned short* useInsteadName, bool useInsteadRequired)
        : CFieldDescription(description, name, valueType, required),
          m_category(category),
          m_useInsteadSchema(useInsteadSchema),
          m_useInsteadName(useInsteadName),
          m_useInsteadRequired(useInsteadRequired) {}

    TCategory GetCategory() const override { return m_category; }
    XML::CUri* GetUseInsteadSchema() override { return m_useInsteadSchema; }
    XML::CUri* GetUseInsteadSchema() const override { return m_useInsteadSchema; }
    const TString& GetUseInsteadName() const override { return m_useInsteadName; }
    bool GetUseInsteadRequired() const override { return m_useInsteadRequired; }
    // A property is always visited as a property, never as a field.
    void Accept(ISchemaVisitor* visitor) override;
    void Accept(ISchemaConstVisitor* visitor) const override;

private:
    TCategory m_category;
    XML::CUri* m_useInsteadSchema;
    TString m_useInsteadName;
    bool m_useInsteadRequired;
};

// ------------------------------------------------------------------ schemas

class ISchemaDescription : public virtual ZAZ::IObject {
public:
    virtual XML::CUri* GetNamespaceUri() = 0;
    virtual XML::CUri* GetNamespaceUri() const = 0;
    virtual const TString& GetPreferredPrefix() const = 0;
    virtual bool GetPrefixIsRequired() const = 0;
    virtual const TString& GetName() const = 0;
    virtual ZAZ::CObjectPtr<IPropertyDescription> GetProperty(const unsigned short* name) = 0;
    virtual ZAZ::CObjectPtr<IPropertyDescription> GetProperty(const unsigned short* name) const = 0;
    // A named type of this namespace itself; no reference is added.
    virtual CTypeDescription* GetValueType(const unsigned short* name) = 0;
    virtual CTypeDescription* GetValueType(const unsigned short* name) const = 0;

protected:
    ~ISchemaDescription() = default;
};

// Texts of nested keywords ("bag bag bag ...") deeper than this become one
// type reference, which validation reports as unresolved. Real value types
// nest two levels ("bag closed choice of Text"); the cap keeps hostile
// extension schemas from building unbounded chains of interned full names.
inline constexpr int kMaxTypeNesting = 8;

class CSchemaDescription : public virtual ISchemaDescription, public ZAZ::CObject {
public:
    // The namespace URI is not referenced: its URI pool keeps it alive.
    CSchemaDescription(const unsigned short* name, XML::CUri* namespaceUri,
                       const unsigned short* preferredPrefix, bool prefixIsRequired)
        : m_name(name),
          m_namespaceUri(namespaceUri),
          m_preferredPrefix(preferredPrefix),
          m_prefixIsRequired(prefixIsRequired) {}

    bool OnIsValid() const override { return true; }
    XML::CUri* GetNamespaceUri() override { return m_namespaceUri; }
    XML::CUri* GetNamespaceUri() const override { return m_namespaceUri; }
    const TString& GetPreferredPrefix() const override { return m_preferredPrefix; }
    bool GetPrefixIsRequired() const override { return m_prefixIsRequired; }
    const TString& GetName() const override { return m_name; }
    ZAZ::CObjectPtr<IPropertyDescription> GetProperty(const unsigned short* name) override;
    ZAZ::CObjectPtr<IPropertyDescription> GetProperty(const unsigned short* name) const override;
    CTypeDescription* GetValueType(const unsigned short* name) override { return m_valueTypes.Get(name); }
    CTypeDescription* GetValueType(const unsigned short* name) const override {
        return m_valueTypes.Get(name);
    }

    // Factory operations; each replaces an entry of the same name, except
    // that references and containers are interned (one text, one object).
    CPropertyDescription* CreateProperty(const unsigned short* name, CAdHocType* valueType,
                                         IPropertyDescription::TCategory category,
                                         const unsigned short* description, TBool required,
                                         XML::CUri* useInsteadSchema, const unsigned short* useInsteadName,
                                         bool useInsteadRequired);
    CBuiltinTypeDescription* CreateBuiltinType(CBuiltinTypeDescription::TType type);
    CSimpleTypeDescription* CreateSimpleType(const unsigned short* name, const unsigned short* description);
    CStructTypeDescription* CreateStructType(const unsigned short* name, const unsigned short* description,
                                             XML::CUri* namespaceUri, const unsigned short* preferredPrefix,
                                             bool prefixIsRequired);
    CTypeReference* CreateTypeReference(const unsigned short* name);
    CArrayType* CreateArrayType(CArrayType::TType type, bool langQualifier, CAdHocType& element);
    CChoiceType* CreateChoiceType(bool open, CAdHocType& element);
    // Parses a value-type text ("bag Text", "closed choice of Integer",
    // "lang alt"); anything else is a type reference. text must not be null.
    CAdHocType* CreateAdHocType(const unsigned short* text);

    // The removed property (empty when there was none).
    ZAZ::CObjectPtr<CPropertyDescription> RemoveProperty(const unsigned short* name);

    int GetPropertyBegin() const { return m_properties.GetBegin(); }
    int GetPropertyEnd() const { return m_properties.GetEnd(); }
    int GetPropertyNext(int index) const { return m_properties.GetNext(index); }
    const unsigned short* GetPropertyKey(int index) const { return m_properties.GetKey(index); }
    CPropertyDescription* GetPropertyValue(int index) { return m_properties.GetValue(index); }
    const CPropertyDescription* GetPropertyValue(int index) const { return m_properties.GetValue(index); }

    int GetValueTypeBegin() const { return m_valueTypes.GetBegin(); }
    int GetValueTypeEnd() const { return m_valueTypes.GetEnd(); }
    int GetValueTypeNext(int index) const { return m_valueTypes.GetNext(index); }
    CTypeDescription* GetValueTypeValue(int index) { return m_valueTypes.GetValue(index); }
    const CTypeDescription* GetValueTypeValue(int index) const { return m_valueTypes.GetValue(index); }

    void Accept(ISchemaVisitor* visitor) { visitor->Visit(this); }
    void Accept(ISchemaConstVisitor* visitor) const { visitor->Visit(this); }

private:
    template <class T>
    T* InternContainer(T* created);

    TString m_name;
    XML::CUri* m_namespaceUri;
    TString m_preferredPrefix;
    bool m_prefixIsRequired;
    CTypedObjectMap<CPropertyDescription> m_properties;
    CTypedObjectMap<CTypeDescription> m_valueTypes;
    CTypedObjectMap<CContainerType> m_containers;
    CTypedObjectMap<CTypeReference> m_references;
};

// -------------------------------------------------------------------- pools

// Namespace URI (by identity: URIs of one URI pool) to description, one
// reference per description, in the order namespaces were first entered.
class CSchemaMap : private ZAZ::CValueKeyPtrMap<XML::CUri*, CSchemaDescription*> {
    using TBase = ZAZ::CValueKeyPtrMap<XML::CUri*, CSchemaDescription*>;

public:
    CSchemaMap() = default;
    CSchemaMap(const CSchemaMap&) = delete;
    CSchemaMap& operator=(const CSchemaMap&) = delete;
    virtual ~CSchemaMap() { Clear(); }

    // References the new description, releases the one it replaces.
    void AddEntry(XML::CUri* uri, CSchemaDescription* description);
    void Delete(XML::CUri* uri);
    void Clear();

    using TBase::GetBegin;
    using TBase::GetCount;
    using TBase::GetEnd;
    using TBase::GetEntry;
    using TBase::GetIndex;
    using TBase::GetKey;
    using TBase::GetNext;
    using TBase::GetValue;
    using TBase::operator[];
};

// The descriptions that apply to a piece of metadata, over an optional parent
// pool whose descriptions it sees. Lookups chain a namespace's descriptions,
// nearest pool first. A pool without the override flag strips from a new
// description every property an ancestor defines for that namespace.
class CSchemaDescriptionPool : public ZAZ::CObject {
public:
    CSchemaDescriptionPool(XML::CUriPool* uriPool, bool override);
    // parent must not be null.
    CSchemaDescriptionPool(CSchemaDescriptionPool* parent, bool override);
    ~CSchemaDescriptionPool() override;

    bool OnIsValid() const override { return true; }

    // False when this pool already holds the namespace. May remove sealed
    // properties from the description.
    bool AddDescription(XML::CUri* namespaceUri, CSchemaDescription* description);
    // The combined description of the namespace, or empty.
    ZAZ::CObjectPtr<ISchemaDescription> GetSchemaDescription(XML::CUri* namespaceUri) const;
    // The named type, nearest pool first; no reference is added.
    CTypeDescription* GetValueType(const unsigned short* name) const;
    bool SchemaExists(XML::CUri* namespaceUri) const;
    bool SchemaIsSealed(XML::CUri* namespaceUri) const;
    XML::CUriPool* GetUriPool() const { return m_uriPool; }
    const CSchemaMap& GetCurrentSchemaMap() const { return m_schemas; }

    // Every namespace visible here, each once from the nearest pool holding
    // it: this pool's indices first, then the parent's shifted past them.
    int GetBegin() const;
    int GetEnd() const;
    int GetNext(int index) const;
    XML::CUri* GetKey(int index) const;
    CSchemaDescription* GetValue(int index) const;

private:
    // The pool whose range holds index, and index within its map; null
    // outside every range.
    const CSchemaDescriptionPool* Locate(int& index) const;
    int RawNext(int index) const;
    bool IsShadowed(int index) const;
    void RemoveSealedProperties(XML::CUri* namespaceUri, CSchemaDescription& description) const;

    CSchemaDescriptionPool* m_parent;
    CSchemaMap m_schemas;
    CTypedObjectMap<CTypeDescription> m_valueTypes;
    bool m_override;
    XML::CUriPool* m_uriPool;
};

// One namespace over two levels: the primary's non-empty answers win.
class CSchemaDescriptionChain : public virtual ISchemaDescription, public ZAZ::CObject {
public:
    CSchemaDescriptionChain(CSchemaDescription& primary, ISchemaDescription* parent);
    ~CSchemaDescriptionChain() override;

    bool OnIsValid() const override { return true; }
    XML::CUri* GetNamespaceUri() override;
    XML::CUri* GetNamespaceUri() const override;
    const TString& GetPreferredPrefix() const override;
    // The primary's flag when it has a prefix, else the parent's, else false.
    bool GetPrefixIsRequired() const override;
    const TString& GetName() const override;
    ZAZ::CObjectPtr<IPropertyDescription> GetProperty(const unsigned short* name) override;
    ZAZ::CObjectPtr<IPropertyDescription> GetProperty(const unsigned short* name) const override;
    CTypeDescription* GetValueType(const unsigned short* name) override;
    CTypeDescription* GetValueType(const unsigned short* name) const override;

private:
    CSchemaDescription* m_primary;
    ISchemaDescription* m_parent;
};

// One property over two levels: the primary's non-empty answers win;
// required state and category are always the primary's.
class CPropertyDescriptionChain : public virtual IPropertyDescription, public ZAZ::CObject {
public:
    CPropertyDescriptionChain(IPropertyDescription& primary, IPropertyDescription* parent);
    ~CPropertyDescriptionChain() override;

    bool OnIsValid() const override { return true; }
    const TString& GetDescription() const override;
    const TString& GetName() const override;
    CAdHocType* GetValueType() override;
    const CAdHocType* GetValueType() const override;
    TBool IsRequired() const override { return m_primary->IsRequired(); }
    TCategory GetCategory() const override { return m_primary->GetCategory(); }
    XML::CUri* GetUseInsteadSchema() override;
    XML::CUri* GetUseInsteadSchema() const override;
    const TString& GetUseInsteadName() const override;
    // The primary's flag when it names a replacement, else the parent's,
    // else true.
    bool GetUseInsteadRequired() const override;

private:
    IPropertyDescription* m_primary;
    IPropertyDescription* m_parent;
};

// --------------------------------------------------------------- traversers

// Walks a schema down to its leaf types through each object's Accept:
// properties in order, then the named types; containers through their
// element, structures through their fields. References are not resolved.
class CSchemaTraverser : public ISchemaVisitor {
public:
    void Visit(CSchemaDescription* schema) override;
    void Visit(CPropertyDescription* property) override;
    void Visit(CBuiltinTypeDescription*) override {}
    void Visit(CSimpleTypeDescription*) override {}
    void Visit(CArrayType* type) override;
    void Visit(CChoiceType* type) override;
    void Visit(CStructTypeDescription* type) override;
    void Visit(CTypeReference*) override {}
    void Visit(CFieldDescription* field) override;
};

class CSchemaConstTraverser : public ISchemaConstVisitor {
public:
    void Visit(const CSchemaDescription* schema) override;
    void Visit(const CPropertyDescription* property) override;
    void Visit(const CBuiltinTypeDescription*) override {}
    void Visit(const CSimpleTypeDescription*) override {}
    void Visit(const CArrayType* type) override;
    void Visit(const CChoiceType* type) override;
    void Visit(const CStructTypeDescription* type) override;
    void Visit(const CTypeReference*) override {}
    void Visit(const CFieldDescription* field) override;
};

// --------------------------------------------------------- extension schemas

class CArray;
class CStructure;

// The namespace of the library's own qualifiers on extension schemas
// (required prefixes and fields, validateAs, useInstead).
extern const unsigned short* const sz_CustomSchemaNamespace;

// Prefixes and names taken from a file longer than this are refused, like
// any text that is no XML name: they become namespace prefixes and element
// names of packets written later. Real ones are short; the namespace pool's
// own limit for names is 255 units.
inline constexpr unsigned long kMaxSchemaNameLength = 255;

// Whether text taken from a file may become a local name (an XML name
// without colon of at most kMaxSchemaNameLength units) or a namespace prefix
// (such a name, and neither "xml" nor "xmlns"). False for none.
bool IsAcceptableName(const unsigned short* text);
bool IsAcceptablePrefix(const unsigned short* text);

// Reads the extension schemas of a metadata tree (the structures under
// pdfaExtension:schemas) into a pool. Every finding goes to the structure it
// is about; reading never stops early. A prefix that is no XML name is not
// taken: the prefix the tree writes the namespace with stands in for it when
// that one is an XML name, else the description has none. A property or field
// whose name is no XML name is skipped, a replacement name that is none is
// dropped; each is reported.
class CSchemaParser : public IVisitor {
public:
    enum TParseType : int { eSchema = 0, eProperty = 1, eValueType = 2, eField = 3 };

    CSchemaParser() = default;
    CSchemaParser(const CSchemaParser&) = delete;
    CSchemaParser& operator=(const CSchemaParser&) = delete;
    virtual ~CSchemaParser() = default;

    void ExtractSchemas(CMeta& meta, CSchemaDescriptionPool* pool);
    // Reads one structure of the given kind, or each member of an array.
    void Parse(CNode& node, TParseType type);

    void Visit(CMeta& meta) override;
    void Visit(CStructure& structure) override;
    void Visit(CSeq& seq) override;
    void Visit(CBag& bag) override;
    void Visit(CAlt& alt) override;
    void Visit(CLiteral&) override {}

private:
    struct CPrefix {
        TString text;
        bool required = false;
    };

    void VisitArray(CArray& items);
    void ReadSchema(CStructure& structure);
    void ReadProperty(CStructure& structure);
    void ReadValueType(CStructure& structure);
    void ReadField(CStructure& structure);
    // The property that a deprecated one names as its replacement.
    struct CUseInstead {
        XML::CUri* schema = nullptr;
        TString name;
        bool required = true;
    };
    CUseInstead ReadUseInstead(CStructure& structure);
    // The preferred prefix of namespace ns, as the prefix field gives it.
    CPrefix ReadPrefix(CStructure& structure, XML::CUri* ns, const unsigned short* schemaName);
    // The type name of a property or field structure, or none.
    const unsigned short* ReadTypeName(CStructure& structure);
    // Whether name may be a local name; reports it to structure when not.
    bool AcceptName(CStructure& structure, const unsigned short* name);
    // A new finding with "schema", the name of the description being read.
    ZAZ::CContextError* Finding(TPDFErrorCode code) const;
    void Report(CStructure& structure, ZAZ::CContextError* error) const;

    CSchemaDescription* m_schema = nullptr;
    CStructTypeDescription* m_struct = nullptr;
    CSchemaDescriptionPool* m_pool = nullptr;
    XML::CUri* m_custom = nullptr;
    TParseType m_mode = eSchema;
};

// Writes schema descriptions into a metadata tree as extension schemas under
// pdfaExtension:schemas. Qualifiers of the custom namespace are not written.
class CSchemaXMPGenerator : public CSchemaConstTraverser {
public:
    // Appends one schema structure per description of schemas, in the map's
    // order; an array already there is kept, anything else is replaced by a
    // new Bag. Nothing is written without meta.
    static void GenerateXMP(const CSchemaMap& schemas, CMeta* meta);

    CSchemaXMPGenerator(const CSchemaXMPGenerator&) = delete;
    CSchemaXMPGenerator& operator=(const CSchemaXMPGenerator&) = delete;
    virtual ~CSchemaXMPGenerator() = default;

    void Visit(const CSchemaDescription* schema) override;
    void Visit(const CPropertyDescription* property) override;
    void Visit(const CSimpleTypeDescription* type) override;
    void Visit(const CStructTypeDescription* type) override;
    void Visit(const CFieldDescription* field) override;

private:
    // Sets the prefixes of the five namespaces and finds or makes the
    // schemas array, which stays none when the tree refuses it.
    explicit CSchemaXMPGenerator(CMeta& meta);

    // A new structure appended to items (none without items), its fields in
    // namespace ns.
    CStructure* Append(CArray* items, XML::CUri* ns);
    CSeq* AddSeq(CStructure* structure, XML::CUri* ns, const char16_t* name);
    void AddText(CStructure* structure, XML::CUri* ns, const char16_t* name, const unsigned short* text);
    void AddType(CStructure* structure, XML::CUri* ns, const CAdHocType* type);
    void AddUri(CStructure* structure, XML::CUri* ns, const XML::CUri* uri);

    CMeta& m_meta;
    CArray* m_schemas = nullptr;
    CSeq* m_properties = nullptr;
    CSeq* m_valueTypes = nullptr;
    CSeq* m_fields = nullptr;
    XML::CUri* m_container;
    XML::CUri* m_schemaNs;
    XML::CUri* m_propertyNs;
    XML::CUri* m_typeNs;
    XML::CUri* m_fieldNs;
};

}  // namespace XMP
