#include "cvrnxmp/xmpschema.h"

#include <array>

#include "radeze/bsecrtl.h"
#include "radeze/bselog.h"

namespace XMP {

namespace {

const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Names shared by every type object, built once when the library loads.
const TString sz_Empty;
const TString sz_Seq(Units(u"seq"));
const TString sz_Bag(Units(u"bag"));
const TString sz_Alt(Units(u"alt"));
const TString sz_LangAlt(Units(u"lang alt"));
const TString sz_OpenChoice(Units(u"open choice of"));
const TString sz_ClosedChoice(Units(u"closed choice of"));

const std::array<TString, 14> sz_BuiltinNames = {
    TString(Units(u"Boolean")),    TString(Units(u"Date")),  TString(Units(u"Integer")),
    TString(Units(u"Locale")),     TString(Units(u"Real")),  TString(Units(u"MIMEType")),
    TString(Units(u"ProperName")), TString(Units(u"Text")),  TString(Units(u"URI")),
    TString(Units(u"URL")),        TString(Units(u"XPath")), TString(),
    TString(Units(u"Rational")),   TString(Units(u"Point")),
};

}  // namespace

// --------------------------------------------------------------------- types

void CTypeReference::Accept(ISchemaVisitor* visitor) {
    visitor->Visit(this);
}
void CTypeReference::Accept(ISchemaConstVisitor* visitor) const {
    visitor->Visit(this);
}

void CContainerType::GetFullName(TString& text) const {
    text += GetName();
    text += static_cast<unsigned short>(' ');
    m_element->GetFullName(text);
}

const TString& CArrayType::GetName() const {
    switch (m_type) {
        case eSeq:
            return sz_Seq;
        case eBag:
            return sz_Bag;
        default:
            return m_langQualifier ? sz_LangAlt : sz_Alt;
    }
}

void CArrayType::GetFullName(TString& text) const {
    if (m_type > eBag && m_langQualifier)
        text += GetName();
    else
        CContainerType::GetFullName(text);
}

void CArrayType::Accept(ISchemaVisitor* visitor) {
    visitor->Visit(this);
}
void CArrayType::Accept(ISchemaConstVisitor* visitor) const {
    visitor->Visit(this);
}

const TString& CChoiceType::GetName() const {
    return m_open ? sz_OpenChoice : sz_ClosedChoice;
}

void CChoiceType::Accept(ISchemaVisitor* visitor) {
    visitor->Visit(this);
}
void CChoiceType::Accept(ISchemaConstVisitor* visitor) const {
    visitor->Visit(this);
}

const TString& CBuiltinTypeDescription::GetName() const {
    const auto index = static_cast<unsigned>(m_type);
    return index < sz_BuiltinNames.size() ? sz_BuiltinNames[index] : sz_Empty;
}

const TString& CBuiltinTypeDescription::GetDescription() const {
    return sz_Empty;
}

void CBuiltinTypeDescription::Accept(ISchemaVisitor* visitor) {
    visitor->Visit(this);
}
void CBuiltinTypeDescription::Accept(ISchemaConstVisitor* visitor) const {
    visitor->Visit(this);
}

void CSimpleTypeDescription::Accept(ISchemaVisitor* visitor) {
    visitor->Visit(this);
}
void CSimpleTypeDescription::Accept(ISchemaConstVisitor* visitor) const {
    visitor->Visit(this);
}

void CFieldDescription::Accept(ISchemaVisitor* visitor) {
    visitor->Visit(this);
}
void CFieldDescription::Accept(ISchemaConstVisitor* visitor) const {
    visitor->Visit(this);
}

CStructTypeDescription::CStructTypeDescription(const unsigned short* name, const unsigned short* description,
                                               XML::CUri* namespaceUri, const unsigned short* preferredPrefix,
                                               bool prefixIsRequired)
    : m_name(name),
      m_description(description),
      m_namespaceUri(namespaceUri),
      m_preferredPrefix(preferredPrefix),
      m_prefixIsRequired(prefixIsRequired) {
    ZAZ::detail::AddRefObject(m_namespaceUri);
}

CStructTypeDescription::~CStructTypeDescription() {
    ZAZ::detail::ReleaseObject(m_namespaceUri);
}

const unsigned short* CStructTypeDescription::GetPreferredPrefix() const {
    return m_preferredPrefix.empty() ? nullptr : static_cast<const unsigned short*>(m_preferredPrefix);
}

CFieldDescription* CStructTypeDescription::CreateField(const unsigned short* name, CAdHocType* valueType,
                                                       const unsigned short* description, TBool required) {
    auto* field = new CFieldDescription(description, name, valueType, required);
    m_fields.Add(field->GetName(), field);
    return field;
}

void CStructTypeDescription::Accept(ISchemaVisitor* visitor) {
    visitor->Visit(this);
}
void CStructTypeDescription::Accept(ISchemaConstVisitor* visitor) const {
    visitor->Visit(this);
}

void CPropertyDescription::Accept(ISchemaVisitor* visitor) {
    visitor->Visit(this);
}
void CPropertyDescription::Accept(ISchemaConstVisitor* visitor) const {
    visitor->Visit(this);
}

// ------------------------------------------------------------------ schemas

ZAZ::CObjectPtr<IPropertyDescription> CSchemaDescription::GetProperty(const unsigned short* name) {
    return m_properties.Get(name);
}

ZAZ::CObjectPtr<IPropertyDescription> CSchemaDescription::GetProperty(const unsigned short* name) const {
    return m_properties.Get(name);
}

CPropertyDescription* CSchemaDescription::CreateProperty(const unsigned short* name, CAdHocType* valueType,
                                                         IPropertyDescription::TCategory category,
                                                         const unsigned short* description, TBool required,
                                                         XML::CUri* useInsteadSchema,
                                                         const unsigned short* useInsteadName,
                                                         bool useInsteadRequired) {
    auto* property = new CPropertyDescription(description, name, category, valueType, required,
                                              useInsteadSchema, useInsteadName, useInsteadRequired);
    m_properties.Add(property->GetName(), property);
    return property;
}

CBuiltinTypeDescription* CSchemaDescription::CreateBuiltinType(CBuiltinTypeDescription::TType type) {
    auto* builtin = new CBuiltinTypeDescription(type);
    m_valueTypes.Add(builtin->GetName(), builtin);
    return builtin;
}

CSimpleTypeDescription* CSchemaDescription::CreateSimpleType(const unsigned short* name,
                                                             const unsigned short* description) {
    auto* simple = new CSimpleTypeDescription(name, description);
    m_valueTypes.Add(simple->GetName(), simple);
    return simple;
}

CStructTypeDescription* CSchemaDescription::CreateStructType(const unsigned short* name,
                                                             const unsigned short* description,
                                                             XML::CUri* namespaceUri,
                                                             const unsigned short* preferredPrefix,
                                                             bool prefixIsRequired) {
    auto* structure =
        new CStructTypeDescription(name, description, namespaceUri, preferredPrefix, prefixIsRequired);
    m_valueTypes.Add(structure->GetName(), structure);
    return structure;
}

CTypeReference* CSchemaDescription::CreateTypeReference(const unsigned short* name) {
    if (CTypeReference* existing = m_references.Get(name)) return existing;
    auto* reference = new CTypeReference(name);
    m_references.Add(reference->GetName(), reference);
    return reference;
}

// One full name, one container: an existing container of the same class
// under the new one's full name is answered instead, and the new one goes.
template <class T>
T* CSchemaDescription::InternContainer(T* created) {
    ZAZ::CObjectPtr<T> held(created);
    TString fullName;
    created->GetFullName(fullName);
    if (auto* existing = dynamic_cast<T*>(m_containers.Get(fullName))) return existing;
    m_containers.Add(fullName, created);
    return created;
}

CArrayType* CSchemaDescription::CreateArrayType(CArrayType::TType type, bool langQualifier,
                                                CAdHocType& element) {
    return InternContainer(new CArrayType(type, element, langQualifier));
}

CChoiceType* CSchemaDescription::CreateChoiceType(bool open, CAdHocType& element) {
    return InternContainer(new CChoiceType(open, element));
}

namespace {

bool IsBlank(unsigned short unit) {
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20;
}

const unsigned short* SkipBlanks(const unsigned short* text) {
    while (IsBlank(*text)) ++text;
    return text;
}

// Whether text starts with keyword, letter case aside.
bool StartsWithKeyword(const unsigned short* text, const char16_t* keyword) {
    const unsigned short* units = Units(keyword);
    const unsigned long length = zaz_wcslen(units);
    for (unsigned long i = 0; i < length; ++i)
        if (text[i] == 0) return false;
    return zaz_wcsnicmp(text, units, length) == 0;
}

enum class TKeyword { eBag, eSeq, eAlt, eOpenChoice, eClosedChoice, eLangAlt, eNone };

struct SKeyword {
    const char16_t* text;
    TKeyword keyword;
};

// Tested in this order.
constexpr SKeyword s_keywords[] = {
    {u"bag ", TKeyword::eBag},
    {u"seq ", TKeyword::eSeq},
    {u"alt ", TKeyword::eAlt},
    {u"lang alt", TKeyword::eLangAlt},
    {u"open choice ", TKeyword::eOpenChoice},
    {u"closed choice ", TKeyword::eClosedChoice},
};

// The keyword at the start of text, and text moved past it.
TKeyword MatchKeyword(const unsigned short*& text) {
    for (const SKeyword& candidate : s_keywords) {
        if (StartsWithKeyword(text, candidate.text)) {
            text += zaz_wcslen(Units(candidate.text));
            return candidate.keyword;
        }
    }
    return TKeyword::eNone;
}

}  // namespace

CAdHocType* CSchemaDescription::CreateAdHocType(const unsigned short* text) {
    // The keywords from the outside in, then the innermost type; the
    // containers are made from the inside out.
    TKeyword keywords[kMaxTypeNesting];
    int depth = 0;
    CAdHocType* element = nullptr;
    text = SkipBlanks(text);
    while (element == nullptr) {
        const unsigned short* rest = text;
        const TKeyword keyword = depth < kMaxTypeNesting ? MatchKeyword(rest) : TKeyword::eNone;
        if (keyword == TKeyword::eNone) {
            element = CreateTypeReference(text);
        } else if (keyword == TKeyword::eLangAlt) {
            element = CreateArrayType(CArrayType::eAlt, true, *CreateTypeReference(Units(u"Text")));
        } else {
            keywords[depth++] = keyword;
            rest = SkipBlanks(rest);
            if (StartsWithKeyword(rest, u"of ")) rest += 3;
            text = SkipBlanks(rest);
        }
    }
    while (depth > 0) {
        switch (keywords[--depth]) {
            case TKeyword::eBag:
                element = CreateArrayType(CArrayType::eBag, false, *element);
                break;
            case TKeyword::eSeq:
                element = CreateArrayType(CArrayType::eSeq, false, *element);
                break;
            case TKeyword::eAlt:
                element = CreateArrayType(CArrayType::eAlt, false, *element);
                break;
            case TKeyword::eOpenChoice:
                element = CreateChoiceType(true, *element);
                break;
            default:
                element = CreateChoiceType(false, *element);
                break;
        }
    }
    return element;
}

ZAZ::CObjectPtr<CPropertyDescription> CSchemaDescription::RemoveProperty(const unsigned short* name) {
    ZAZ::CObjectPtr<CPropertyDescription> removed(m_properties.Get(name));
    if (removed) m_properties.Delete(name);
    return removed;
}

// -------------------------------------------------------------------- pools

void CSchemaMap::AddEntry(XML::CUri* uri, CSchemaDescription* description) {
    ZAZ::detail::AddRefObject(description);
    CSchemaDescription* old = GetEntry(uri);
    try {
        TBase::AddEntry(uri, description);
    } catch (...) {
        ZAZ::detail::ReleaseObject(description);
        throw;
    }
    ZAZ::detail::ReleaseObject(old);
}

void CSchemaMap::Delete(XML::CUri* uri) {
    ZAZ::detail::ReleaseObject(TBase::Delete(uri));
}

void CSchemaMap::Clear() {
    for (int i = GetBegin(); i != GetEnd(); i = GetNext(i)) ZAZ::detail::ReleaseObject(GetValue(i));
    TBase::Clear();
}

CSchemaDescriptionPool::CSchemaDescriptionPool(XML::CUriPool* uriPool, bool override)
    : m_parent(nullptr), m_override(override), m_uriPool(uriPool) {
    ZAZ::detail::AddRefObject(m_uriPool);
}

CSchemaDescriptionPool::CSchemaDescriptionPool(CSchemaDescriptionPool* parent, bool override)
    : m_parent(parent), m_override(override), m_uriPool(parent->m_uriPool) {
    ZAZ::detail::AddRefObject(m_parent);
    ZAZ::detail::AddRefObject(m_uriPool);
}

CSchemaDescriptionPool::~CSchemaDescriptionPool() {
    m_schemas.Clear();
    ZAZ::detail::ReleaseObject(m_uriPool);
    ZAZ::detail::ReleaseObject(m_parent);
}

bool CSchemaDescriptionPool::SchemaExists(XML::CUri* namespaceUri) const {
    for (const CSchemaDescriptionPool* pool = this; pool != nullptr; pool = pool->m_parent)
        if (pool->m_schemas.GetIndex(namespaceUri) >= 0) return true;
    return false;
}

bool CSchemaDescriptionPool::SchemaIsSealed(XML::CUri* namespaceUri) const {
    if (m_parent == nullptr) return false;
    return m_override ? m_parent->SchemaIsSealed(namespaceUri) : m_parent->SchemaExists(namespaceUri);
}

void CSchemaDescriptionPool::RemoveSealedProperties(XML::CUri* namespaceUri,
                                                    CSchemaDescription& description) const {
    const ZAZ::CObjectPtr<ISchemaDescription> sealed = m_parent->GetSchemaDescription(namespaceUri);
    if (!sealed) return;
    for (int i = description.GetPropertyBegin(); i != description.GetPropertyEnd();
         i = description.GetPropertyNext(i)) {
        const TString name(description.GetPropertyKey(i));
        if (!sealed->GetProperty(name)) continue;
        const ZAZ::CStringAdapter<unsigned short, char> prefix(description.GetPreferredPrefix());
        const ZAZ::CStringAdapter<unsigned short, char> property(name);
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Libxmp, "Property {}:{} already defined and sealed, deleting.",
                       static_cast<const char*>(prefix), static_cast<const char*>(property));
        description.RemoveProperty(name);
    }
}

bool CSchemaDescriptionPool::AddDescription(XML::CUri* namespaceUri, CSchemaDescription* description) {
    if (m_schemas.GetIndex(namespaceUri) >= 0) return false;
    if (SchemaIsSealed(namespaceUri)) RemoveSealedProperties(namespaceUri, *description);
    for (int i = description->GetValueTypeBegin(); i != description->GetValueTypeEnd();
         i = description->GetValueTypeNext(i)) {
        CTypeDescription* type = description->GetValueTypeValue(i);
        if (m_valueTypes.Get(type->GetName()) != nullptr)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Libxmp, "Value Type already defined");
        m_valueTypes.Add(type->GetName(), type);
    }
    m_schemas.AddEntry(namespaceUri, description);
    return true;
}

ZAZ::CObjectPtr<ISchemaDescription> CSchemaDescriptionPool::GetSchemaDescription(
    XML::CUri* namespaceUri) const {
    ZAZ::CObjectPtr<ISchemaDescription> inherited;
    if (m_parent != nullptr) inherited = m_parent->GetSchemaDescription(namespaceUri);
    CSchemaDescription* own = m_schemas[namespaceUri];
    if (own == nullptr) return inherited;
    if (!inherited) return own;
    return new CSchemaDescriptionChain(*own, inherited);
}

CTypeDescription* CSchemaDescriptionPool::GetValueType(const unsigned short* name) const {
    for (const CSchemaDescriptionPool* pool = this; pool != nullptr; pool = pool->m_parent)
        if (CTypeDescription* type = pool->m_valueTypes.Get(name)) return type;
    return nullptr;
}

int CSchemaDescriptionPool::GetEnd() const {
    int end = 0;
    for (const CSchemaDescriptionPool* pool = this; pool != nullptr; pool = pool->m_parent)
        end += pool->m_schemas.GetEnd();
    return end;
}

const CSchemaDescriptionPool* CSchemaDescriptionPool::Locate(int& index) const {
    if (index < 0) return nullptr;
    for (const CSchemaDescriptionPool* pool = this; pool != nullptr; pool = pool->m_parent) {
        if (index < pool->m_schemas.GetEnd()) return pool;
        index -= pool->m_schemas.GetEnd();
    }
    return nullptr;
}

// The next occupied index of the concatenated ranges, shadowing aside.
int CSchemaDescriptionPool::RawNext(int index) const {
    int local = index;
    const CSchemaDescriptionPool* pool = Locate(local);
    if (pool == nullptr) return GetEnd();
    int offset = index - local;
    local = pool->m_schemas.GetNext(local);
    while (local == pool->m_schemas.GetEnd()) {
        offset += pool->m_schemas.GetEnd();
        pool = pool->m_parent;
        if (pool == nullptr) return GetEnd();
        local = pool->m_schemas.GetBegin();
    }
    return offset + local;
}

// Whether a pool nearer than the one holding index also holds its URI.
bool CSchemaDescriptionPool::IsShadowed(int index) const {
    int local = index;
    const CSchemaDescriptionPool* owner = Locate(local);
    if (owner == nullptr) return false;
    XML::CUri* uri = owner->m_schemas.GetKey(local);
    for (const CSchemaDescriptionPool* pool = this; pool != owner; pool = pool->m_parent)
        if (pool->m_schemas.GetIndex(uri) >= 0) return true;
    return false;
}

// This pool's first entry, else its parent's: an empty map shadows nothing.
int CSchemaDescriptionPool::GetBegin() const {
    if (m_schemas.GetBegin() != m_schemas.GetEnd() || m_parent == nullptr) return m_schemas.GetBegin();
    return m_schemas.GetEnd() + m_parent->GetBegin();
}

int CSchemaDescriptionPool::GetNext(int index) const {
    const int end = GetEnd();
    do {
        index = RawNext(index);
    } while (index != end && IsShadowed(index));
    return index;
}

XML::CUri* CSchemaDescriptionPool::GetKey(int index) const {
    const CSchemaDescriptionPool* pool = Locate(index);
    return pool != nullptr ? pool->m_schemas.GetKey(index) : nullptr;
}

CSchemaDescription* CSchemaDescriptionPool::GetValue(int index) const {
    const CSchemaDescriptionPool* pool = Locate(index);
    return pool != nullptr ? pool->m_schemas.GetValue(index) : nullptr;
}

// ------------------------------------------------------------------- chains

namespace {

const TString& PreferNonEmpty(const TString& primary, const TString* parent) {
    if (!primary.empty()) return primary;
    return parent != nullptr ? *parent : sz_Empty;
}

template <class T>
T* PreferNonNull(T* primary, T* parent) {
    return primary != nullptr ? primary : parent;
}

}  // namespace

CSchemaDescriptionChain::CSchemaDescriptionChain(CSchemaDescription& primary, ISchemaDescription* parent)
    : m_primary(&primary), m_parent(parent) {
    ZAZ::detail::AddRefObject(m_primary);
    ZAZ::detail::AddRefObject(m_parent);
}

CSchemaDescriptionChain::~CSchemaDescriptionChain() {
    ZAZ::detail::ReleaseObject(m_parent);
    ZAZ::detail::ReleaseObject(m_primary);
}

XML::CUri* CSchemaDescriptionChain::GetNamespaceUri() {
    return PreferNonNull(m_primary->GetNamespaceUri(), m_parent ? m_parent->GetNamespaceUri() : nullptr);
}

XML::CUri* CSchemaDescriptionChain::GetNamespaceUri() const {
    return PreferNonNull(m_primary->GetNamespaceUri(), m_parent ? m_parent->GetNamespaceUri() : nullptr);
}

const TString& CSchemaDescriptionChain::GetPreferredPrefix() const {
    return PreferNonEmpty(m_primary->GetPreferredPrefix(),
                          m_parent ? &m_parent->GetPreferredPrefix() : nullptr);
}

bool CSchemaDescriptionChain::GetPrefixIsRequired() const {
    if (!m_primary->GetPreferredPrefix().empty()) return m_primary->GetPrefixIsRequired();
    return m_parent != nullptr && m_parent->GetPrefixIsRequired();
}

const TString& CSchemaDescriptionChain::GetName() const {
    return PreferNonEmpty(m_primary->GetName(), m_parent ? &m_parent->GetName() : nullptr);
}

ZAZ::CObjectPtr<IPropertyDescription> CSchemaDescriptionChain::GetProperty(const unsigned short* name) {
    return static_cast<const CSchemaDescriptionChain*>(this)->GetProperty(name);
}

ZAZ::CObjectPtr<IPropertyDescription> CSchemaDescriptionChain::GetProperty(const unsigned short* name) const {
    ZAZ::CObjectPtr<IPropertyDescription> inherited;
    if (m_parent != nullptr) inherited = static_cast<const ISchemaDescription*>(m_parent)->GetProperty(name);
    ZAZ::CObjectPtr<IPropertyDescription> own =
        static_cast<const CSchemaDescription*>(m_primary)->GetProperty(name);
    if (!own) return inherited;
    if (!inherited) return own;
    return new CPropertyDescriptionChain(*own, inherited);
}

CTypeDescription* CSchemaDescriptionChain::GetValueType(const unsigned short* name) {
    return static_cast<const CSchemaDescriptionChain*>(this)->GetValueType(name);
}

CTypeDescription* CSchemaDescriptionChain::GetValueType(const unsigned short* name) const {
    if (CTypeDescription* own = static_cast<const CSchemaDescription*>(m_primary)->GetValueType(name))
        return own;
    return m_parent != nullptr ? static_cast<const ISchemaDescription*>(m_parent)->GetValueType(name)
                               : nullptr;
}

CPropertyDescriptionChain::CPropertyDescriptionChain(IPropertyDescription& primary,
                                                     IPropertyDescription* parent)
    : m_primary(&primary), m_parent(parent) {
    ZAZ::detail::AddRefObject(m_primary);
    ZAZ::detail::AddRefObject(m_parent);
}

CPropertyDescriptionChain::~CPropertyDescriptionChain() {
    ZAZ::detail::ReleaseObject(m_parent);
    ZAZ::detail::ReleaseObject(m_primary);
}

const TString& CPropertyDescriptionChain::GetDescription() const {
    return PreferNonEmpty(m_primary->GetDescription(), m_parent ? &m_parent->GetDescription() : nullptr);
}

const TString& CPropertyDescriptionChain::GetName() const {
    return PreferNonEmpty(m_primary->GetName(), m_parent ? &m_parent->GetName() : nullptr);
}

CAdHocType* CPropertyDescriptionChain::GetValueType() {
    return PreferNonNull(m_primary->GetValueType(), m_parent ? m_parent->GetValueType() : nullptr);
}

const CAdHocType* CPropertyDescriptionChain::GetValueType() const {
    const IPropertyDescription* primary = m_primary;
    const IPropertyDescription* parent = m_parent;
    return PreferNonNull(primary->GetValueType(), parent ? parent->GetValueType() : nullptr);
}

XML::CUri* CPropertyDescriptionChain::GetUseInsteadSchema() {
    return PreferNonNull(m_primary->GetUseInsteadSchema(),
                         m_parent ? m_parent->GetUseInsteadSchema() : nullptr);
}

XML::CUri* CPropertyDescriptionChain::GetUseInsteadSchema() const {
    const IPropertyDescription* primary = m_primary;
    const IPropertyDescription* parent = m_parent;
    return PreferNonNull(primary->GetUseInsteadSchema(), parent ? parent->GetUseInsteadSchema() : nullptr);
}

const TString& CPropertyDescriptionChain::GetUseInsteadName() const {
    return PreferNonEmpty(m_primary->GetUseInsteadName(),
                          m_parent ? &m_parent->GetUseInsteadName() : nullptr);
}

bool CPropertyDescriptionChain::GetUseInsteadRequired() const {
    if (!m_primary->GetUseInsteadName().empty()) return m_primary->GetUseInsteadRequired();
    return m_parent == nullptr || m_parent->GetUseInsteadRequired();
}

// --------------------------------------------------------------- traversers

namespace {

// The walks of both traversers, over mutable or const objects alike.
template <class TVisitor, class TSchema>
void WalkSchema(TVisitor* visitor, TSchema* schema) {
    for (int i = schema->GetPropertyBegin(); i != schema->GetPropertyEnd(); i = schema->GetPropertyNext(i))
        schema->GetPropertyValue(i)->Accept(visitor);
    for (int i = schema->GetValueTypeBegin(); i != schema->GetValueTypeEnd(); i = schema->GetValueTypeNext(i))
        schema->GetValueTypeValue(i)->Accept(visitor);
}

template <class TVisitor, class TStruct>
void WalkFields(TVisitor* visitor, TStruct* type) {
    for (int i = type->GetFieldBegin(); i != type->GetFieldEnd(); i = type->GetFieldNext(i))
        type->GetFieldValue(i)->Accept(visitor);
}

}  // namespace

void CSchemaTraverser::Visit(CSchemaDescription* schema) {
    WalkSchema(this, schema);
}
void CSchemaTraverser::Visit(CPropertyDescription* property) {
    property->GetValueType()->Accept(this);
}
void CSchemaTraverser::Visit(CArrayType* type) {
    type->GetElementType()->Accept(this);
}
void CSchemaTraverser::Visit(CChoiceType* type) {
    type->GetElementType()->Accept(this);
}
void CSchemaTraverser::Visit(CStructTypeDescription* type) {
    WalkFields(this, type);
}
void CSchemaTraverser::Visit(CFieldDescription* field) {
    field->GetValueType()->Accept(this);
}

void CSchemaConstTraverser::Visit(const CSchemaDescription* schema) {
    WalkSchema(this, schema);
}
void CSchemaConstTraverser::Visit(const CPropertyDescription* property) {
    property->GetValueType()->Accept(this);
}
void CSchemaConstTraverser::Visit(const CArrayType* type) {
    type->GetElementType()->Accept(this);
}
void CSchemaConstTraverser::Visit(const CChoiceType* type) {
    type->GetElementType()->Accept(this);
}
void CSchemaConstTraverser::Visit(const CStructTypeDescription* type) {
    WalkFields(this, type);
}
void CSchemaConstTraverser::Visit(const CFieldDescription* field) {
    field->GetValueType()->Accept(this);
}

}  // namespace XMP
