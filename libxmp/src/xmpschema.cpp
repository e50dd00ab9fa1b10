/*
 * Models XMP schemas in memory, looks them up through layered pools, and converts them to and from
 * the PDF/A extension schema container of a metadata packet. A schema description owns its
 * properties, value types and interned type expressions, and a pool maps namespace URIs to
 * descriptions and falls back to its parent pool. When both layers know a namespace or a property,
 * a chain object answers, taking each attribute from the nearer layer if it is set there. Reading
 * runs as a visitor over the metadata nodes, with the current schema, the current structure type
 * and the parse mode held as parser state. A description is filled completely before it enters the
 * pool, because its value types are registered there at that moment. Writing is a const traversal
 * that appends to arrays remembered from the enclosing visit.
 */
#include "cvrnxmp/xmpschema.h"

#include <array>

#include "cvrnxml/xmlnamespace.h"
#include "cvrnxmp/xmpmeta.h"
#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"

namespace XMP {

namespace {

// Views a UTF-16 literal as the 16-bit units that TString and the zaz_wcs functions take. Nothing
// is copied, so the result lives only as long as its argument; string literals last for the whole
// run.
const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// Names shared by every type object, built once when the library loads.
const TString sz_Empty;
// These names become part of the full names by which containers are interned and written out, and
// CreateAdHocType must be able to read them back. The choice names therefore carry their own "of",
// while "bag" and "seq" do without it.
const TString sz_Seq(Units(u"seq"));
const TString sz_Bag(Units(u"bag"));
const TString sz_Alt(Units(u"alt"));
const TString sz_LangAlt(Units(u"lang alt"));
const TString sz_OpenChoice(Units(u"open choice of"));
const TString sz_ClosedChoice(Units(u"closed choice of"));

// Indexed by the numeric value of CBuiltinTypeDescription::TType, so the order here must follow
// that enumeration. Index 11 holds an empty name as a placeholder, which keeps "Rational" at 12
// and "Point" at 13.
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
    // The overload of Visit is picked by the static type of this, which is why each concrete class
    // repeats this body. Inherited from a base class, it would announce the object as that base
    // class.
    visitor->Visit(this);
}
void CTypeReference::Accept(ISchemaConstVisitor* visitor) const {
    visitor->Visit(this);
}

// Appends to text instead of replacing it, so nested containers build one string by recursion and
// callers must start with an empty one. A bag around an element with the full name "seq Text"
// yields "bag seq Text".
void CContainerType::GetFullName(TString& text) const {
    text += GetName();
    text += static_cast<unsigned short>(' ');
    m_element->GetFullName(text);
}

// The language qualifier matters only for alternatives: a sequence or bag answers its plain name
// even when the flag is set.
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

// A language alternative is complete without its element, so it contributes just "lang alt". The
// comparison relies on eAlt being declared after eSeq and eBag. As the element is left out of the
// name, InternContainer answers one shared object for the language alternatives of a schema.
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

// The cast to unsigned turns a negative value into a very large one, so a single comparison
// catches both ends of the range. A value outside the table gives the empty name, as index 11
// does.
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

// Takes its own reference on the namespace, paired with the release in the destructor. The
// namespace may be null: ReadValueType passes null when the type declares no URI text.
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

// Answers null, not an empty string, when no prefix was given. A caller that needs text has to
// convert it, as AddText does through OrEmpty.
const unsigned short* CStructTypeDescription::GetPreferredPrefix() const {
    return m_preferredPrefix.empty() ? nullptr : static_cast<const unsigned short*>(m_preferredPrefix);
}

// The field is filed under the name it reports itself, not under the caller's pointer, so the key
// agrees with GetName.
CFieldDescription* CStructTypeDescription::CreateField(const unsigned short* name, CAdHocType* valueType,
                                                       const unsigned short* description, TBool required) {
    // The constructor takes the description before the name, the reverse of this method. Both are
    // plain unit pointers, so the compiler would accept them swapped.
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

// Creates the property and files it under its own name. The value type should come from this same
// schema's CreateAdHocType, as in ReadProperty, because the schema holds the interned type
// objects.
CPropertyDescription* CSchemaDescription::CreateProperty(const unsigned short* name, CAdHocType* valueType,
                                                         IPropertyDescription::TCategory category,
                                                         const unsigned short* description, TBool required,
                                                         XML::CUri* useInsteadSchema,
                                                         const unsigned short* useInsteadName,
                                                         bool useInsteadRequired) {
    // Here too the description comes first and the name second, unlike in this method's own
    // parameter list.
    auto* property = new CPropertyDescription(description, name, category, valueType, required,
                                              useInsteadSchema, useInsteadName, useInsteadRequired);
    m_properties.Add(property->GetName(), property);
    return property;
}

// The key comes from the table of built-in names, so a built-in type shares one name space with
// the simple and structure types of the schema.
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

// One reference object per name and schema: a second request for "Text" answers the first object.
// The name is not checked against the known value types, so a property may refer to a type that is
// declared later or in another schema.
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
    // Holding the new object first means it is released on each way out, including an exception
    // while the name is built or the map grows. On the path that keeps it, the map's entry has to
    // keep it alive once this holder lets go.
    ZAZ::CObjectPtr<T> held(created);
    TString fullName;
    created->GetFullName(fullName);
    // The cast gives null both for a missing entry and for a container of another class, so the
    // caller always gets the class it asked for.
    if (auto* existing = dynamic_cast<T*>(m_containers.Get(fullName))) return existing;
    m_containers.Add(fullName, created);
    return created;
}

// Asking twice for a bag of the same element builds two objects but answers the first one both
// times. Pointers to equal containers of one schema can thus be shared freely by its properties
// and fields.
CArrayType* CSchemaDescription::CreateArrayType(CArrayType::TType type, bool langQualifier,
                                                CAdHocType& element) {
    return InternContainer(new CArrayType(type, element, langQualifier));
}

CChoiceType* CSchemaDescription::CreateChoiceType(bool open, CAdHocType& element) {
    return InternContainer(new CChoiceType(open, element));
}

namespace {

// Accepts tab, line feed, vertical tab, form feed, carriage return and space. Zero is not blank,
// and that is what stops SkipBlanks at the end of a string.
bool IsBlank(unsigned short unit) {
    return (unit >= 0x09 && unit <= 0x0D) || unit == 0x20;
}

// Needs a non-null, zero-terminated text. For text made of blanks alone it answers the terminator,
// so the result can still be read.
const unsigned short* SkipBlanks(const unsigned short* text) {
    while (IsBlank(*text)) ++text;
    return text;
}

// Whether text starts with keyword, letter case aside.
bool StartsWithKeyword(const unsigned short* text, const char16_t* keyword) {
    // The loop rejects text shorter than the keyword before the two are compared. With the keyword
    // "bag ", "Bag Text" matches, while "bag" alone does not, since it ends before the blank.
    const unsigned short* units = Units(keyword);
    const unsigned long length = zaz_wcslen(units);
    for (unsigned long i = 0; i < length; ++i)
        if (text[i] == 0) return false;
    return zaz_wcsnicmp(text, units, length) == 0;
}

// The value eNone doubles as the sign that the innermost type name has been reached.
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
    // The blank that ends most keywords keeps a type called "Baggage" from being read as a bag.
    // "lang alt" has none because it may end the text. No keyword is the beginning of another, so
    // at most one can match. Without a match text stays where it was.
    for (const SKeyword& candidate : s_keywords) {
        if (StartsWithKeyword(text, candidate.text)) {
            text += zaz_wcslen(Units(candidate.text));
            return candidate.keyword;
        }
    }
    return TKeyword::eNone;
}

}  // namespace

// Takes a non-null type expression and answers the interned type for it. For "bag of closed choice
// of Text" the first loop stores eBag and eClosedChoice and ends with a reference to "Text". The
// second loop wraps that reference in the closed choice first and then in the bag. The result has
// the full name "bag closed choice of Text", and parsing that shorter form leads to the same
// object.
CAdHocType* CSchemaDescription::CreateAdHocType(const unsigned short* text) {
    // The keywords from the outside in, then the innermost type; the
    // containers are made from the inside out.
    TKeyword keywords[kMaxTypeNesting];
    int depth = 0;
    CAdHocType* element = nullptr;
    text = SkipBlanks(text);
    while (element == nullptr) {
        // Matching moves a copy, so that text still points at the type name when no keyword is
        // found.
        const unsigned short* rest = text;
        // Once the array is full, keywords are no longer recognised. This keeps the store below in
        // bounds and ends the loop: whatever text remains becomes the name of a type reference,
        // keywords included.
        const TKeyword keyword = depth < kMaxTypeNesting ? MatchKeyword(rest) : TKeyword::eNone;
        if (keyword == TKeyword::eNone) {
            // The whole remaining text is the name, with its case and trailing blanks kept. Empty
            // text gives a reference with an empty name, so the result is not null in that case
            // either.
            element = CreateTypeReference(text);
        } else if (keyword == TKeyword::eLangAlt) {
            // A language alternative always has the element "Text", and anything that follows the
            // keyword is dropped. It ends the first loop but can still be wrapped, as in "bag lang
            // alt".
            element = CreateArrayType(CArrayType::eAlt, true, *CreateTypeReference(Units(u"Text")));
        } else {
            keywords[depth++] = keyword;
            rest = SkipBlanks(rest);
            // The word "of" is optional, and 3 is its length with the blank. In "bag  of  Text"
            // the blanks on both sides are skipped, leaving "Text".
            if (StartsWithKeyword(rest, u"of ")) rest += 3;
            text = SkipBlanks(rest);
        }
    }
    // The keyword stored last belongs to the innermost container, so the array is emptied from its
    // end.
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
            // Only eClosedChoice can arrive here, because eLangAlt and eNone are not stored in the
            // array.
            default:
                element = CreateChoiceType(false, *element);
                break;
        }
    }
    return element;
}

// Takes a reference before the map entry is deleted, so the caller receives a living object. For
// an unknown name the map is left alone and the result is null.
ZAZ::CObjectPtr<CPropertyDescription> CSchemaDescription::RemoveProperty(const unsigned short* name) {
    ZAZ::CObjectPtr<CPropertyDescription> removed(m_properties.Get(name));
    if (removed) m_properties.Delete(name);
    return removed;
}

// -------------------------------------------------------------------- pools

void CSchemaMap::AddEntry(XML::CUri* uri, CSchemaDescription* description) {
    // The new description gains its reference before the old one loses its own. If both are the
    // same object, the reverse order could destroy it in between. The old entry must also be
    // looked up before the base class overwrites it.
    ZAZ::detail::AddRefObject(description);
    CSchemaDescription* old = GetEntry(uri);
    try {
        TBase::AddEntry(uri, description);
    } catch (...) {
        // If the insertion fails, the map holds no new pointer, so the reference taken above is
        // given back and the old entry keeps its own.
        ZAZ::detail::ReleaseObject(description);
        throw;
    }
    ZAZ::detail::ReleaseObject(old);
}

// The base class hands back the value it removed, and the reference the map held for it is dropped
// here.
void CSchemaMap::Delete(XML::CUri* uri) {
    ZAZ::detail::ReleaseObject(TBase::Delete(uri));
}

void CSchemaMap::Clear() {
    // The references go first, because after the base class has cleared itself the values can no
    // longer be reached.
    for (int i = GetBegin(); i != GetEnd(); i = GetNext(i)) ZAZ::detail::ReleaseObject(GetValue(i));
    TBase::Clear();
}

// A root pool has no parent, so nothing in it is sealed, whatever the override flag says.
CSchemaDescriptionPool::CSchemaDescriptionPool(XML::CUriPool* uriPool, bool override)
    : m_parent(nullptr), m_override(override), m_uriPool(uriPool) {
    ZAZ::detail::AddRefObject(m_uriPool);
}

// The parent must not be null, as its URI pool is read in the initialiser list. The whole line of
// pools shares that URI pool, so their keys have a common source. The reference on the parent
// keeps it alive for the lookups that fall back to it.
CSchemaDescriptionPool::CSchemaDescriptionPool(CSchemaDescriptionPool* parent, bool override)
    : m_parent(parent), m_override(override), m_uriPool(parent->m_uriPool) {
    ZAZ::detail::AddRefObject(m_parent);
    ZAZ::detail::AddRefObject(m_uriPool);
}

CSchemaDescriptionPool::~CSchemaDescriptionPool() {
    // The map holds plain pointers, so the descriptions must be released explicitly. This happens
    // while the URI pool and the parent are still held.
    m_schemas.Clear();
    ZAZ::detail::ReleaseObject(m_uriPool);
    ZAZ::detail::ReleaseObject(m_parent);
}

// Looks at this pool and its ancestors. AddDescription asks its own map instead, because there a
// namespace known to an ancestor is no obstacle.
bool CSchemaDescriptionPool::SchemaExists(XML::CUri* namespaceUri) const {
    for (const CSchemaDescriptionPool* pool = this; pool != nullptr; pool = pool->m_parent)
        if (pool->m_schemas.GetIndex(namespaceUri) >= 0) return true;
    return false;
}

// Tells whether an ancestor's definition of the namespace is binding. Without override, any
// definition from the parent upwards is. With override, this pool ignores its parent's own entries
// but still obeys what is sealed for the parent. For a root R, a middle pool M without override
// and a child C with override, a namespace in R is sealed for C, while one held by M alone is not.
bool CSchemaDescriptionPool::SchemaIsSealed(XML::CUri* namespaceUri) const {
    if (m_parent == nullptr) return false;
    return m_override ? m_parent->SchemaIsSealed(namespaceUri) : m_parent->SchemaExists(namespaceUri);
}

void CSchemaDescriptionPool::RemoveSealedProperties(XML::CUri* namespaceUri,
                                                    CSchemaDescription& description) const {
    // Needs a parent. AddDescription guarantees one, because SchemaIsSealed answers false without
    // it.
    const ZAZ::CObjectPtr<ISchemaDescription> sealed = m_parent->GetSchemaDescription(namespaceUri);
    if (!sealed) return;
    for (int i = description.GetPropertyBegin(); i != description.GetPropertyEnd();
         i = description.GetPropertyNext(i)) {
        // The name is put into a string of its own because RemoveProperty deletes the entry the
        // key belongs to. The loop then goes on from the same index, so stepping must work from an
        // entry that has just been removed.
        const TString name(description.GetPropertyKey(i));
        if (!sealed->GetProperty(name)) continue;
        const ZAZ::CStringAdapter<unsigned short, char> prefix(description.GetPreferredPrefix());
        const ZAZ::CStringAdapter<unsigned short, char> property(name);
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Libxmp, "Property {}:{} already defined and sealed, deleting.",
                       static_cast<const char*>(prefix), static_cast<const char*>(property));
        description.RemoveProperty(name);
    }
}

// Answers false, changing nothing, when this very pool already has the namespace. The description
// should be complete by now: types created in it later are not registered in the pool, so the
// pool's GetValueType would miss them.
bool CSchemaDescriptionPool::AddDescription(XML::CUri* namespaceUri, CSchemaDescription* description) {
    if (m_schemas.GetIndex(namespaceUri) >= 0) return false;
    // Properties defined by a binding ancestor are taken out before the description becomes
    // visible. The rest of the schema is kept, so it can still extend the ancestor's with new
    // properties.
    if (SchemaIsSealed(namespaceUri)) RemoveSealedProperties(namespaceUri, *description);
    for (int i = description->GetValueTypeBegin(); i != description->GetValueTypeEnd();
         i = description->GetValueTypeNext(i)) {
        CTypeDescription* type = description->GetValueTypeValue(i);
        // The pool files types by name alone, without their namespace, so two schemas of one pool
        // can collide here. A collision is logged and the type is added regardless. Types of
        // ancestor pools are not examined and are simply shadowed.
        if (m_valueTypes.Get(type->GetName()) != nullptr)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Libxmp, "Value Type already defined");
        m_valueTypes.Add(type->GetName(), type);
    }
    m_schemas.AddEntry(namespaceUri, description);
    return true;
}

// Merges the layers from the root down. With entries in three pools the result is the nearest
// description over a chain of the middle one and the root one. A namespace known to one pool gives
// that pool's description itself, and an unknown one gives null. A chain is built anew on each
// call, so its pointer is not an identity to compare.
ZAZ::CObjectPtr<ISchemaDescription> CSchemaDescriptionPool::GetSchemaDescription(
    XML::CUri* namespaceUri) const {
    ZAZ::CObjectPtr<ISchemaDescription> inherited;
    if (m_parent != nullptr) inherited = m_parent->GetSchemaDescription(namespaceUri);
    CSchemaDescription* own = m_schemas[namespaceUri];
    if (own == nullptr) return inherited;
    if (!inherited) return own;
    return new CSchemaDescriptionChain(*own, inherited);
}

// The nearest pool that knows the name wins outright, and types are not merged across layers.
CTypeDescription* CSchemaDescriptionPool::GetValueType(const unsigned short* name) const {
    for (const CSchemaDescriptionPool* pool = this; pool != nullptr; pool = pool->m_parent)
        if (CTypeDescription* type = pool->m_valueTypes.Get(name)) return type;
    return nullptr;
}

// Indices run through this pool's map first and then through each ancestor's, as if the maps were
// laid end to end. With ends of 5 here and 3 in the parent, the end is 8 and index 6 means the
// parent's entry 1.
int CSchemaDescriptionPool::GetEnd() const {
    int end = 0;
    for (const CSchemaDescriptionPool* pool = this; pool != nullptr; pool = pool->m_parent)
        end += pool->m_schemas.GetEnd();
    return end;
}

// Finds the pool that holds an index and rewrites the index to that pool's own numbering: with
// ends of 5 and 3, index 6 becomes 1. The end index and anything beyond it give null, as do
// negative values. After a null result the index may have been altered and should not be used.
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
    // Keeps the shared index split into an offset and a position local to one pool. With an end of
    // 5 here, stepping on from the last entry at 4 gives local 5, so the offset becomes 5 and the
    // search moves to the parent. If that map begins at 1, the answer is 6.
    int local = index;
    const CSchemaDescriptionPool* pool = Locate(local);
    if (pool == nullptr) return GetEnd();
    int offset = index - local;
    local = pool->m_schemas.GetNext(local);
    // A loop and not a single test, since the next ancestor may be empty too and must then be
    // passed over.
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
    // The walk stops at the owner, so an entry is not compared with itself. As a result, a
    // namespace present in both child and parent is visited once, at the child's index.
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
    // Adding this map's end turns the parent's index into the shared numbering. If the ancestors
    // are empty as well, the sum equals GetEnd, and the usual loop does not run.
    if (m_schemas.GetBegin() != m_schemas.GetEnd() || m_parent == nullptr) return m_schemas.GetBegin();
    return m_schemas.GetEnd() + m_parent->GetBegin();
}

int CSchemaDescriptionPool::GetNext(int index) const {
    const int end = GetEnd();
    // Steps at least once, then passes over hidden entries. The end is tested first because there
    // is no key to look up at that index.
    do {
        index = RawNext(index);
    } while (index != end && IsShadowed(index));
    return index;
}

// The parameter is a copy, so Locate can turn it into the local index without affecting the
// caller. An index outside the ranges gives null.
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

// Answers a reference to a string held by one of the two layers, or to the shared empty one, so it
// stays valid only as long as that layer does.
const TString& PreferNonEmpty(const TString& primary, const TString* parent) {
    if (!primary.empty()) return primary;
    return parent != nullptr ? *parent : sz_Empty;
}

template <class T>
T* PreferNonNull(T* primary, T* parent) {
    return primary != nullptr ? primary : parent;
}

}  // namespace

// Both layers are referenced because a chain may outlive the pool that built it. The parent may
// itself be a chain.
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

// The flag must come from the same layer as the prefix that GetPreferredPrefix answers. Taken
// separately, a requirement meant for the parent's prefix could end up attached to this layer's.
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

// Merges a property the way the pool merges a schema. If both layers define it and the nearer one
// has an empty description, the chain answers the parent's description along with the nearer
// layer's value type.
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

// Unlike properties, a value type is taken whole from the first layer that has it, so a structure
// type in the nearer layer hides the fields of one with the same name in the parent.
CTypeDescription* CSchemaDescriptionChain::GetValueType(const unsigned short* name) const {
    if (CTypeDescription* own = static_cast<const CSchemaDescription*>(m_primary)->GetValueType(name))
        return own;
    return m_parent != nullptr ? static_cast<const ISchemaDescription*>(m_parent)->GetValueType(name)
                               : nullptr;
}

// Takes a reference on each layer, since GetProperty hands over objects it holds only in local
// pointers.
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
    // The const pointers select the const overloads. PreferNonNull deduces a single type from both
    // arguments, so both layers have to be asked through the same constness.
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

// The flag follows the layer that names the replacement, as with the required prefix. Without such
// a name here and without a parent, the answer is true.
bool CPropertyDescriptionChain::GetUseInsteadRequired() const {
    if (!m_primary->GetUseInsteadName().empty()) return m_primary->GetUseInsteadRequired();
    return m_parent == nullptr || m_parent->GetUseInsteadRequired();
}

// --------------------------------------------------------------- traversers

namespace {

// The walks of both traversers, over mutable or const objects alike.
template <class TVisitor, class TSchema>
void WalkSchema(TVisitor* visitor, TSchema* schema) {
    // Visits the properties before the value types. A const schema makes the const overloads of
    // Accept and Visit apply, so one body serves both traversers. The type expressions a schema
    // holds have no loop of their own; they are reached through the properties and fields that use
    // them.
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

// These overrides only descend, so a derived visitor handles the classes it cares about and calls
// the base version where it wants the children too.
void CSchemaTraverser::Visit(CSchemaDescription* schema) {
    WalkSchema(this, schema);
}
// Expects a value type to be present, as there is no test for null. The named type behind a
// reference is not looked up in these overrides.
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

// The const counterpart of the walk above, and the base on which CSchemaXMPGenerator builds.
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

// --------------------------------------------------------- extension schemas

const unsigned short* const sz_CustomSchemaNamespace =
    Units(u"http://ns.calvorin.com/ns/pdfa/schema/custom#");

namespace {

// The PDF/A extension schema namespaces. The closing slash or hash is part of the name, so it must
// not be trimmed or evened out.
constexpr const char16_t* kContainerNs = u"http://www.aiim.org/pdfa/ns/extension/";
constexpr const char16_t* kSchemaNs = u"http://www.aiim.org/pdfa/ns/schema#";
constexpr const char16_t* kPropertyNs = u"http://www.aiim.org/pdfa/ns/property#";
constexpr const char16_t* kTypeNs = u"http://www.aiim.org/pdfa/ns/type#";
constexpr const char16_t* kFieldNs = u"http://www.aiim.org/pdfa/ns/field#";

constexpr TPDFErrorCode kNoNamespace = 0x8A094841;
constexpr TPDFErrorCode kSecondSchema = 0x0A094842;
constexpr TPDFErrorCode kUnnamedProperty = 0x8A094843;
constexpr TPDFErrorCode kUntypedProperty = 0x0A09C844;
constexpr TPDFErrorCode kUnnamedType = 0x8A094845;
constexpr TPDFErrorCode kUnnamedField = 0x8A094846;
constexpr TPDFErrorCode kUntypedField = 0x0A09C847;
constexpr TPDFErrorCode kBadName = 0x8A094848;
constexpr TPDFErrorCode kBadPrefix = 0x0A09C849;

// The node's text when it has some, else none.
const unsigned short* TextOf(const CNode* node) {
    // A missing node, missing text and empty text all become null, so the readers need one test
    // for "not given". The pointer still belongs to the node.
    const unsigned short* text = node != nullptr ? node->GetTextContent() : nullptr;
    return text != nullptr && *text != 0 ? text : nullptr;
}

// Spells out the conversion to a pointer where the target type would not force it, as in the
// arguments of an error.
const unsigned short* Text(const TString& text) {
    return text;
}

// The counterpart of TextOf, for places where an absent value is to be stored or written as empty
// text.
const unsigned short* OrEmpty(const unsigned short* text) {
    return text != nullptr ? text : Text(sz_Empty);
}

// The comparison is exact: "true" does not count as "True", and an absent node matches nothing.
bool IsText(const CNode* node, const char16_t* text) {
    const unsigned short* own = TextOf(node);
    return own != nullptr && zaz_wcscmp(own, Units(text)) == 0;
}

// Fields are found in the structure's common namespace, whatever it is.
CNode* FieldOf(CStructure& structure, const char16_t* name) {
    // A structure without such a namespace looks as if it had no fields. ReadProperty would then
    // report a missing name, for example.
    XML::CUri* ns = structure.GetNamespace();
    return ns != nullptr ? structure._GetProperty(ns, Units(name)) : nullptr;
}

// Whether node is an array without any entry.
bool IsEmptyArray(CNode* node) {
    // Null entries do not count, so an array of nothing but nulls is empty. A node of another
    // kind, or none at all, is not an empty array.
    const auto* items = dynamic_cast<CArray*>(node);
    if (items == nullptr) return false;
    for (int i = 0; i < items->size(); ++i)
        if ((*items)[i] != nullptr) return false;
    return true;
}

}  // namespace

bool IsAcceptableName(const unsigned short* text) {
    // The length is tested before the characters. An NCName excludes a colon, which would
    // otherwise be taken as the separator between prefix and name.
    return text != nullptr && zaz_wcslen(text) <= kMaxSchemaNameLength && XML::IsNCName(text);
}

// The reserved prefixes cannot be declared for another namespace.
bool IsAcceptablePrefix(const unsigned short* text) {
    return IsAcceptableName(text) && zaz_wcscmp(text, Units(u"xml")) != 0 &&
           zaz_wcscmp(text, Units(u"xmlns")) != 0;
}

void CSchemaParser::ExtractSchemas(CMeta& meta, CSchemaDescriptionPool* pool) {
    // The pool is set just for the duration of the visit. The custom namespace must be resolved
    // before the visit starts, since the readers use it to find their qualifiers.
    if (pool == nullptr) return;
    m_pool = pool;
    m_custom = meta.GetUriPool()->UriFromString(sz_CustomSchemaNamespace);
    meta.Accept(*this);
    m_pool = nullptr;
}

void CSchemaParser::Parse(CNode& node, TParseType type) {
    // The mode says how the structures inside node are to be read, and it must be restored because
    // the readers call Parse again. While the array of schemas is being walked, ReadSchema
    // switches to eValueType and eProperty. Without the restore, the second schema in the array
    // would be read as a property.
    const TParseType outer = m_mode;
    m_mode = type;
    node.Accept(*this);
    m_mode = outer;
}

void CSchemaParser::Visit(CMeta& meta) {
    XML::CUri* container = meta.GetUriPool()->UriFromString(Units(kContainerNs));
    // A packet without the container is silently left alone. The value is usually an array, but a
    // single structure in its place works too, as it is visited directly.
    if (CNode* schemas = meta._GetProperty(container, Units(u"schemas"))) Parse(*schemas, eSchema);
}

// The node class alone does not tell a schema from a property or a field, so the mode set by Parse
// decides which reader gets the structure.
void CSchemaParser::Visit(CStructure& structure) {
    switch (m_mode) {
        case eSchema:
            ReadSchema(structure);
            break;
        case eProperty:
            ReadProperty(structure);
            break;
        case eValueType:
            ReadValueType(structure);
            break;
        case eField:
            ReadField(structure);
            break;
    }
}

void CSchemaParser::Visit(CSeq& seq) {
    VisitArray(seq);
}
void CSchemaParser::Visit(CBag& bag) {
    VisitArray(bag);
}
void CSchemaParser::Visit(CAlt& alt) {
    VisitArray(alt);
}

// Sequences, bags and alternatives are read alike, and the mode carries over to the entries. Null
// entries are skipped, and an array within an array is entered in the same mode.
void CSchemaParser::VisitArray(CArray& items) {
    for (int i = 0; i < items.size(); ++i)
        if (CNode* item = items[i]) item->Accept(*this);
}

void CSchemaParser::ReadSchema(CStructure& structure) {
    const unsigned short* name = OrEmpty(TextOf(FieldOf(structure, u"schema")));
    CNode* uriNode = FieldOf(structure, u"namespaceURI");
    // The URI must be a literal with text and also be valid. Otherwise the whole schema is
    // skipped, because the pool would have no key for it. A missing schema name is tolerated and
    // stored as empty.
    XML::CUri* ns = dynamic_cast<CLiteral*>(uriNode) != nullptr && TextOf(uriNode) != nullptr
                        ? uriNode->GetUriContent()
                        : nullptr;
    if (ns == nullptr || !ns->IsValid()) {
        Report(structure, new ZAZ::CError(kNoNamespace, "schema", name));
        return;
    }
    const CPrefix prefix = ReadPrefix(structure, ns, name);
    const ZAZ::CObjectPtr<CSchemaDescription> read(
        new CSchemaDescription(name, ns, prefix.text, prefix.required));
    // The nested readers add to this schema and do nothing while it is null. It is reset before
    // the description goes to the pool.
    m_schema = read;
    // Types first, so that properties may use them whatever the order.
    if (CNode* types = FieldOf(structure, u"valueType")) Parse(*types, eValueType);
    if (CNode* properties = FieldOf(structure, u"property")) Parse(*properties, eProperty);
    m_schema = nullptr;
    // Added last, since the pool registers the types and drops sealed properties at this point. If
    // the namespace was already taken, the earlier schema stays and this one is discarded with its
    // holder after the report.
    if (!m_pool->AddDescription(ns, read))
        Report(structure, new ZAZ::CError(kSecondSchema, "uri", ns->_GetString()));
}

void CSchemaParser::ReadProperty(CStructure& structure) {
    if (m_schema == nullptr) return;
    const unsigned short* name = TextOf(FieldOf(structure, u"name"));
    if (name == nullptr) {
        Report(structure, Finding(kUnnamedProperty));
        return;
    }
    // A name that fails has already been reported by AcceptName, so the property is dropped
    // without a second message.
    if (!AcceptName(structure, name)) return;
    const unsigned short* category = TextOf(FieldOf(structure, u"category"));
    // Letter case is ignored here, and a missing or unknown category counts as external.
    const bool internal = category != nullptr && zaz_wcsicmp(category, Units(u"internal")) == 0;
    const unsigned short* description = OrEmpty(TextOf(FieldOf(structure, u"description")));
    // Read before the type is checked, so a bad replacement name is reported even when the
    // property itself is then rejected.
    const CUseInstead replacement = ReadUseInstead(structure);
    const unsigned short* type = ReadTypeName(structure);
    if (type == nullptr) {
        ZAZ::CContextError* error = Finding(kUntypedProperty);
        error->GetProperties().Add("prop", name);
        Report(structure, error);
        return;
    }
    m_schema->CreateProperty(name, m_schema->CreateAdHocType(type),
                             internal ? IPropertyDescription::eInternal : IPropertyDescription::eExternal,
                             description, 0, replacement.schema, replacement.name, replacement.required);
}

CSchemaParser::CUseInstead CSchemaParser::ReadUseInstead(CStructure& structure) {
    // The early returns hand back this default value, which stands for no replacement. It is
    // changed only after the name has been accepted, so a schema or flag without a usable name has
    // no effect.
    CUseInstead replacement;
    auto* useInstead = dynamic_cast<CStructure*>(structure.GetQualifier(m_custom, Units(u"useInstead")));
    if (useInstead == nullptr) return replacement;
    const unsigned short* name = TextOf(useInstead->_GetProperty(m_custom, Units(u"name")));
    // A replacement that no property can be named after is no replacement.
    if (name == nullptr || !AcceptName(structure, name)) return replacement;
    const unsigned short* schema = TextOf(useInstead->_GetProperty(m_custom, Units(u"schemaURI")));
    if (schema != nullptr)
        replacement.schema = structure.GetMetaObject()->GetUriPool()->UriFromString(schema);
    replacement.name = name;
    // A replacement is mandatory unless the text is exactly "False", so a missing or misspelt
    // value leaves it required.
    replacement.required = !IsText(useInstead->_GetProperty(m_custom, Units(u"required")), u"False");
    return replacement;
}

void CSchemaParser::ReadValueType(CStructure& structure) {
    if (m_schema == nullptr) return;
    const unsigned short* name = TextOf(FieldOf(structure, u"type"));
    if (name == nullptr) {
        Report(structure, Finding(kUnnamedType));
        return;
    }
    CNode* uriNode = FieldOf(structure, u"namespaceURI");
    // Text being present proves that the node is not null, so it can be asked for its URI. Without
    // it the type simply has no namespace.
    XML::CUri* ns = TextOf(uriNode) != nullptr ? uriNode->GetUriContent() : nullptr;
    const CPrefix prefix = ReadPrefix(structure, ns, m_schema->GetName());
    const unsigned short* description = OrEmpty(TextOf(FieldOf(structure, u"description")));
    CNode* fields = FieldOf(structure, u"field");
    // The repair gives a value type without fields the empty field array
    // PDF/A-2 asks for: read as a structure type, the values of the simple
    // type it was would no longer fit, and a second repair would drop them.
    if (fields == nullptr || IsEmptyArray(fields)) {
        m_schema->CreateSimpleType(name, description);
        return;
    }
    // Saves the enclosing structure type so that nested reading returns to it, just as Parse
    // restores the mode. ReadField adds to the structure type set here.
    CStructTypeDescription* outer = m_struct;
    m_struct = m_schema->CreateStructType(name, description, ns, prefix.text, prefix.required);
    Parse(*fields, eField);
    m_struct = outer;
}

void CSchemaParser::ReadField(CStructure& structure) {
    if (m_schema == nullptr || m_struct == nullptr) return;
    const unsigned short* name = TextOf(FieldOf(structure, u"name"));
    if (name == nullptr) {
        ZAZ::CContextError* error = Finding(kUnnamedField);
        error->GetProperties().Add("type", Text(m_struct->GetName()));
        Report(structure, error);
        return;
    }
    if (!AcceptName(structure, name)) return;
    const unsigned short* description = OrEmpty(TextOf(FieldOf(structure, u"description")));
    // The flag is a qualifier on the field's structure, not one of its fields. It has three
    // states: "True" gives 1, "TrueIfStrict" gives 2, and anything else, including absence, gives
    // 0.
    const CNode* requiredNode = structure.GetQualifier(m_custom, Units(u"required"));
    const TBool required = IsText(requiredNode, u"True") ? 1 : IsText(requiredNode, u"TrueIfStrict") ? 2 : 0;
    const unsigned short* type = ReadTypeName(structure);
    if (type == nullptr) {
        ZAZ::CContextError* error = Finding(kUntypedField);
        error->GetProperties().Add("field", name);
        error->GetProperties().Add("type", Text(m_struct->GetName()));
        Report(structure, error);
        return;
    }
    // The field belongs to the structure type, but its type expression is interned in the schema,
    // so fields and properties share the same objects.
    m_struct->CreateField(name, m_schema->CreateAdHocType(type), description, required);
}

CSchemaParser::CPrefix CSchemaParser::ReadPrefix(CStructure& structure, XML::CUri* ns,
                                                 const unsigned short* schemaName) {
    CPrefix prefix;
    CNode* node = FieldOf(structure, u"prefix");
    if (dynamic_cast<CLiteral*>(node) == nullptr) return prefix;
    const unsigned short* text = TextOf(node);
    // A literal without text counts as a prefix left empty and is not reported. In that case, too,
    // the required qualifier is still read.
    if (text == nullptr || IsAcceptablePrefix(text)) {
        prefix.text = OrEmpty(text);
        prefix.required = IsText(node->GetQualifier(m_custom, Units(u"required")), u"True");
        return prefix;
    }
    // The prefix the packet itself writes the namespace with stands in.
    const unsigned short* source = ns != nullptr ? structure.GetMetaObject()->GetPrefix(ns) : nullptr;
    // If the packet's own prefix is unusable as well, the text keeps its initial value. In both
    // cases the required flag is not read, since it was meant for the rejected prefix.
    if (source != nullptr && IsAcceptablePrefix(source)) prefix.text = source;
    ZAZ::CContextError* error = new ZAZ::CError(kBadPrefix, "prefix", text, "used", Text(prefix.text));
    error->GetProperties().Add("schema", schemaName);
    Report(structure, error);
    return prefix;
}

const unsigned short* CSchemaParser::ReadTypeName(CStructure& structure) {
    CNode* type = FieldOf(structure, u"valueType");
    if (type == nullptr) return nullptr;
    // A validateAs qualifier with text takes precedence over the declared type. Null is answered
    // when neither gives a name, and the caller reports it in its own terms.
    if (const unsigned short* validateAs = TextOf(type->GetQualifier(m_custom, Units(u"validateAs"))))
        return validateAs;
    return TextOf(type);
}

bool CSchemaParser::AcceptName(CStructure& structure, const unsigned short* name) {
    if (IsAcceptableName(name)) return true;
    ZAZ::CContextError* error = Finding(kBadName);
    error->GetProperties().Add("name", name);
    Report(structure, error);
    return false;
}

// Starts an error that already names the current schema, with empty text when there is none.
// Callers add their own details before passing it to Report and do not touch it afterwards.
ZAZ::CContextError* CSchemaParser::Finding(TPDFErrorCode code) const {
    return new ZAZ::CError(code, "schema", m_schema != nullptr ? Text(m_schema->GetName()) : Text(sz_Empty));
}

void CSchemaParser::Report(CStructure& structure, ZAZ::CContextError* error) const {
    ZAZ::IErrorContext::ReportError(&structure, error);
}

// ------------------------------------------------------ extension writer

CSchemaXMPGenerator::CSchemaXMPGenerator(CMeta& meta) : m_meta(meta) {
    XML::CUriPool* uris = meta.GetUriPool();
    m_container = uris->UriFromString(Units(kContainerNs));
    m_schemaNs = uris->UriFromString(Units(kSchemaNs));
    m_propertyNs = uris->UriFromString(Units(kPropertyNs));
    m_typeNs = uris->UriFromString(Units(kTypeNs));
    m_fieldNs = uris->UriFromString(Units(kFieldNs));
    meta.SetPrefix(m_container, Units(u"pdfaExtension"));
    meta.SetPrefix(m_schemaNs, Units(u"pdfaSchema"));
    meta.SetPrefix(m_propertyNs, Units(u"pdfaProperty"));
    meta.SetPrefix(m_typeNs, Units(u"pdfaType"));
    meta.SetPrefix(m_fieldNs, Units(u"pdfaField"));
    // An existing array is kept and extended, so schemas already in the packet survive. A missing
    // value, or one that is not an array, leads to a new bag being set.
    m_schemas = dynamic_cast<CArray*>(meta._GetProperty(m_container, Units(u"schemas")));
    if (m_schemas != nullptr) return;
    const ZAZ::CObjectPtr<CBag> bag(meta.CreateBag());
    // If the packet refuses the bag, the array stays null. Append then answers null, and the
    // writing that follows turns into a series of harmless no-ops.
    if (meta._SetProperty(m_container, Units(u"schemas"), bag) != nullptr) m_schemas = bag;
}

void CSchemaXMPGenerator::GenerateXMP(const CSchemaMap& schemas, CMeta* meta) {
    if (meta == nullptr) return;
    CSchemaXMPGenerator generator(*meta);
    for (int i = schemas.GetBegin(); i != schemas.GetEnd(); i = schemas.GetNext(i))
        if (const CSchemaDescription* schema = schemas.GetValue(i)) schema->Accept(&generator);
}

// Writes the schema's own fields, then sets the two target sequences before the base class walks
// the properties and types, because their visits append to them. Both sequences are created even
// if they stay empty.
void CSchemaXMPGenerator::Visit(const CSchemaDescription* schema) {
    CStructure* structure = Append(m_schemas, m_schemaNs);
    AddText(structure, m_schemaNs, u"schema", schema->GetName());
    AddUri(structure, m_schemaNs, schema->GetNamespaceUri());
    AddText(structure, m_schemaNs, u"prefix", schema->GetPreferredPrefix());
    m_properties = AddSeq(structure, m_schemaNs, u"property");
    m_valueTypes = AddSeq(structure, m_schemaNs, u"valueType");
    CSchemaConstTraverser::Visit(schema);
}

// Does not call the base version, so the walk stops here: the type goes out as one text and not as
// nodes of its own.
void CSchemaXMPGenerator::Visit(const CPropertyDescription* property) {
    CStructure* structure = Append(m_properties, m_propertyNs);
    AddText(structure, m_propertyNs, u"name", property->GetName());
    AddType(structure, m_propertyNs, property->GetValueType());
    AddText(structure, m_propertyNs, u"category",
            Units(property->GetCategory() == IPropertyDescription::eExternal ? u"external" : u"internal"));
    AddText(structure, m_propertyNs, u"description", property->GetDescription());
}

// No field sequence is written, which is how ReadValueType recognises a simple type when reading
// it back.
void CSchemaXMPGenerator::Visit(const CSimpleTypeDescription* type) {
    CStructure* structure = Append(m_valueTypes, m_typeNs);
    AddText(structure, m_typeNs, u"type", type->GetName());
    AddText(structure, m_typeNs, u"description", type->GetDescription());
}

void CSchemaXMPGenerator::Visit(const CStructTypeDescription* type) {
    CStructure* structure = Append(m_valueTypes, m_typeNs);
    AddText(structure, m_typeNs, u"type", type->GetName());
    AddUri(structure, m_typeNs, type->GetNamespaceUri());
    AddText(structure, m_typeNs, u"prefix", type->GetPreferredPrefix());
    AddText(structure, m_typeNs, u"description", type->GetDescription());
    // The sequence must exist before the base class visits the fields. It is cleared afterwards so
    // that a later field cannot land in this type.
    m_fields = AddSeq(structure, m_typeNs, u"field");
    CSchemaConstTraverser::Visit(type);
    m_fields = nullptr;
}

void CSchemaXMPGenerator::Visit(const CFieldDescription* field) {
    CStructure* structure = Append(m_fields, m_fieldNs);
    AddText(structure, m_fieldNs, u"name", field->GetName());
    AddType(structure, m_fieldNs, field->GetValueType());
    AddText(structure, m_fieldNs, u"description", field->GetDescription());
}

CStructure* CSchemaXMPGenerator::Append(CArray* items, XML::CUri* ns) {
    if (items == nullptr) return nullptr;
    CStructure* structure = m_meta.CreateStructure();
    // The namespace set here is the one FieldOf later uses to find the fields, so it must match
    // the one the values are written with.
    structure->SetNamespace(ns);
    items->Add(structure);
    return structure;
}

CSeq* CSchemaXMPGenerator::AddSeq(CStructure* structure, XML::CUri* ns, const char16_t* name) {
    if (structure == nullptr) return nullptr;
    const ZAZ::CObjectPtr<CSeq> seq(m_meta.CreateSeq());
    // The holder ends with this method, so the plain pointer is good only because the structure
    // keeps the sequence. If the structure refuses it, null is answered and the entries meant for
    // it are skipped.
    return structure->_SetProperty(ns, Units(name), seq) != nullptr ? seq.Get() : nullptr;
}

void CSchemaXMPGenerator::AddText(CStructure* structure, XML::CUri* ns, const char16_t* name,
                                  const unsigned short* text) {
    // Null text is written as an empty value and not left out, so the property exists either way.
    // A null structure, the result of a failed Append, is ignored.
    if (structure != nullptr) structure->SetPropertyLiteral(ns, Units(name), OrEmpty(text));
}

void CSchemaXMPGenerator::AddType(CStructure* structure, XML::CUri* ns, const CAdHocType* type) {
    // Starts empty because GetFullName appends. The text can be read back by CreateAdHocType: "bag
    // Text" works as its "of" is optional, and "closed choice of Text" brings its own.
    TString name;
    if (type != nullptr) type->GetFullName(name);
    AddText(structure, ns, u"valueType", name);
}

void CSchemaXMPGenerator::AddUri(CStructure* structure, XML::CUri* ns, const XML::CUri* uri) {
    AddText(structure, ns, u"namespaceURI", uri != nullptr ? uri->GetString() : nullptr);
}

}  // namespace XMP
