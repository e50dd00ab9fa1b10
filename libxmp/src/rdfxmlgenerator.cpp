#include "cvrnxmp/rdfxmlgenerator.h"

#include <climits>
#include <string>

#include "radeze/bsecharset.h"
#include "radeze/bsecrtl.h"

namespace RDF {

namespace {

// Suffixed prefixes ("x_0", "x_1", …) tried for one namespace before the
// graph is given up. Suffixes count on per prefix, so namespaces that share
// a prefix each take the next one at the first try; a run of refusals needs
// a graph whose own prefixes hold that many suffixed names, and the bound
// keeps such a graph from costing quadratic time.
constexpr int kMaxPrefixRetries = 1000;

// Deepest element the writer makes, counting rdf:RDF as 1: the XML layer
// reads documents back up to XML::kMaxElementDepth levels, and packets wrap
// rdf:RDF in one more element. Blank nodes nested deeper, and cycles of
// blank nodes, which would nest without end, cannot be written.
constexpr int kMaxDepth = XML::kMaxElementDepth - 1;

constexpr char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";

// Longest value, in bytes of UTF-8, that the XML layer reads back in one
// text node or attribute: libxml2's limit, which readers keep. A graph with
// a longer literal or language would be written into a document that cannot
// be read, so it cannot be written.
constexpr unsigned long kMaxValueBytes = 10'000'000;

bool FitsOneNode(const unsigned short* text) {
    // The size counts the terminator.
    return text == nullptr || UTF16_to_UTF8(text, ~0ul, nullptr, 0) <= kMaxValueBytes + 1;
}

const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

std::u16string Text(const unsigned short* text) {
    return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

std::u16string Decimal(int n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

bool IsEmpty(const unsigned short* text) {
    return text == nullptr || text[0] == 0;
}

// Whether text reads back unchanged from an attribute: some readers trim
// attribute values and fold their runs of white space into one space.
bool SurvivesAttributeNormalisation(const unsigned short* text) {
    if (text == nullptr) return false;
    for (const unsigned short* unit = text; *unit != 0; ++unit) {
        if (*unit == u'\t' || *unit == u'\n' || *unit == u'\r') return false;
        if (*unit == u' ' && (unit == text || unit[1] == 0 || unit[1] == u' ')) return false;
    }
    return true;
}

// A prefix the graph gives that can be written as it is: XML reserves the
// prefixes that begin with "xml", and readers skip attributes under them.
bool IsUsablePrefix(const unsigned short* prefix) {
    return !IsEmpty(prefix) && zaz_wcsnicmp(prefix, Units(u"xml"), 3) != 0;
}

// n of a container item "_n" (decimal, no leading zero, n > 0), else 0.
int ItemNumber(const unsigned short* localName) {
    if (localName == nullptr || localName[0] != u'_' || localName[1] < u'1' || localName[1] > u'9') return 0;
    long long n = 0;
    for (const unsigned short* digit = localName + 1; *digit != 0; ++digit) {
        if (*digit < u'0' || *digit > u'9') return 0;
        n = n * 10 + (*digit - u'0');
        if (n > INT_MAX) return 0;
    }
    return static_cast<int>(n);
}

// The positions of the properties considered: all, or those whose
// predicate's namespace is the filter.
int NextProperty(const CResource& resource, int index, const XML::CUri* filter) {
    return filter != nullptr ? resource.GetPropertyNextByNamespace(index, filter)
                             : resource.GetPropertyNext(index);
}

}  // namespace

// ------------------------------------------------------------ CNSDeclGuard

CXmlGenerator::CNSDeclGuard::CNSDeclGuard(CXmlGenerator* generator, XML::CElement* element)
    : m_pGenerator(generator), m_pElement(element) {}

CXmlGenerator::CNSDeclGuard::~CNSDeclGuard() {
    for (const TDeclared& declared : m_declared) {
        m_pGenerator->m_inScope.Delete(declared.ns);
        m_pGenerator->m_prefixesInScope.erase(declared.prefix);
    }
}

XML::CNamespaceDecl* CXmlGenerator::CNSDeclGuard::DeclareNamespace(XML::CUri* ns, bool force) {
    CXmlGenerator& generator = *m_pGenerator;
    if (const int row = generator.m_inScope.GetIndex(ns); row >= 0) return generator.m_inScope.GetValue(row);
    // The XML namespace is bound to xml in every document, and to no other prefix.
    if (zaz_wcscmp(ns->_GetString(), Units(kXmlNamespace)) == 0)
        return generator.m_pDocument->GetXmlNamespaceDecl();
    // The RDF namespace always gets a prefix: its attributes need one.
    const unsigned short* prefix = generator.m_pGraph->GetPrefix(ns);
    const std::u16string base = IsUsablePrefix(prefix)                        ? Text(prefix)
                                : ns == generator.m_pGraph->GetRdfNamespace() ? u"rdf"
                                                                              : u"";
    XML::CNamespaceDecl* declaration = TryDeclare(ns, base, base.empty());
    int& suffix = generator.m_nextSuffix[base];
    for (int tries = 0; declaration == nullptr && force && tries < kMaxPrefixRetries; ++tries)
        declaration = TryDeclare(ns, base + u"_" + Decimal(suffix++), false);
    if (declaration == nullptr) generator.Fail();
    return declaration;
}

// A prefix is refused when a declaration in scope holds it: declared again
// here it would rebind the names written under the outer one.
XML::CNamespaceDecl* CXmlGenerator::CNSDeclGuard::TryDeclare(XML::CUri* ns, const std::u16string& prefix,
                                                             bool isDefault) {
    CXmlGenerator& generator = *m_pGenerator;
    if (generator.m_prefixesInScope.count(prefix) != 0) return nullptr;
    XML::CUri* uri = generator.m_pDocument->GetUriPool()->Import(ns);
    if (uri == nullptr || IsEmpty(uri->_GetString())) return nullptr;  // no namespace name to declare
    XML::CNamespaceDecl* declaration =
        m_pElement->_DeclareNamespace(uri, isDefault ? nullptr : Units(prefix.c_str()));
    if (declaration == nullptr) return nullptr;
    m_declared.push_back({ns, prefix, declaration});
    generator.m_inScope.AddEntry(ns, declaration);
    generator.m_prefixesInScope.insert(prefix);
    return declaration;
}

// ------------------------------------------------------------ CXmlGenerator

CXmlGenerator::~CXmlGenerator() = default;

ZAZ::CObjectPtr<XML::CElement> CXmlGenerator::GenerateXml(CGraph& graph, XML::CDocument* document,
                                                          unsigned int options) {
    if (!graph.IsValid() || !ZAZ::IsValidPointer(document) || !document->IsValid()) return nullptr;
    m_pDocument = document;
    m_options = options;
    m_bFailed = false;
    graph.Accept(*this);
    ZAZ::CObjectPtr<XML::CElement> result = std::move(m_pResult);
    if (m_bFailed) return nullptr;
    return result;
}

void CXmlGenerator::Visit(CGraph& graph) {
    m_pGraph = &graph;
    const ZAZ::CObjectPtr<XML::CElement> root = m_pDocument->CreateElement(Units(u"RDF"));
    if (root == nullptr) return Fail();
    CNSDeclGuard guard(this, root);
    m_pRdfDecl = guard.DeclareNamespace(graph.GetRdfNamespace(), true);
    if (m_pRdfDecl == nullptr) return;
    root->_SetNamespaceDecl(m_pRdfDecl);
    if (HasOption(kRdfXmlNamespacesOnRoot)) m_pDeclTarget = &guard;
    const auto writeTopLevel = [&](CResource* resource) {
        m_frame = {root, true, 1};
        resource->Accept(*this);
    };
    for (int i = graph.GetResourceBegin(); i != graph.GetResourceEnd(); i = graph.GetResourceNext(i))
        writeTopLevel(graph.GetResourceValue(i));
    // Blank nodes that no property refers to are written after the named
    // resources: left out, their statements would be lost.
    for (int i = graph.GetLostResourceBegin(); i != graph.GetLostResourceEnd();
         i = graph.GetLostResourceNext(i)) {
        CResource* resource = graph.GetLostResourceValue(i);
        if (resource->GetPropertyNumber() > 0) writeTopLevel(resource);
    }
    m_pDeclTarget = nullptr;
    m_pResult = root;
}

void CXmlGenerator::Visit(CResource& resource) {
    if (m_bFailed) return;
    // A blank node split over several elements would read back as several.
    if (!HasOption(kRdfXmlDescriptionPerNamespace) || !m_frame.topLevel || resource._GetUriRef() == nullptr)
        return GenerateResourceElement(resource, nullptr);
    const TFrame frame = m_frame;
    for (int i = resource.GetNamespaceBegin(); i != resource.GetNamespaceEnd() && !m_bFailed;
         i = resource.GetNamespaceNext(i)) {
        XML::CUri* ns = resource.GetNamespaceValue(i);
        if (ns == nullptr) return Fail();  // predicates without namespace have no RDF/XML name
        m_frame = frame;
        GenerateResourceElement(resource, ns);
    }
}

void CXmlGenerator::GenerateResourceElement(CResource& resource, XML::CUri* namespaceFilter) {
    if (m_bFailed) return;
    XML::CElement* parent = m_frame.parent;
    XML::CUri* uri = resource._GetUriRef();
    const bool nested = !m_frame.topLevel;
    if (nested && uri != nullptr && HasOption(kRdfXmlResourceReferences)) {
        SetRdfAttribute(parent, u"resource", uri->_GetString());
        return;
    }
    CResource* type = namespaceFilter == nullptr ? FindType(resource) : nullptr;
    XML::CUri* typeUri = type != nullptr ? type->_GetUriRef() : nullptr;
    XML::CUri* typeNamespace = m_pGraph->GetNamespace(typeUri);
    const unsigned short* typeName = m_pGraph->GetLocalName(typeUri);
    const bool typedNode = typeNamespace != nullptr && !IsEmpty(typeName) && HasOption(kRdfXmlTypedNodes) &&
                           !(HasOption(kRdfXmlParseTypeResource) && HasOption(kRdfXmlNoTypedNodes));

    ZAZ::CObjectPtr<XML::CElement> element;
    int depth = m_frame.depth + 1;
    if (typedNode) {
        element = NewElement(nullptr, typeName);
    } else if (nested && HasOption(kRdfXmlParseTypeResource)) {
        // parseType "Resource" cannot carry a URI: a named object is referred
        // to instead (its own top-level element describes it).
        if (uri != nullptr) {
            SetRdfAttribute(parent, u"resource", uri->_GetString());
            return;
        }
        SetRdfAttribute(parent, u"parseType", Units(u"Resource"));
        element = parent;
        depth = m_frame.depth;
    } else {
        element = NewElement(m_pRdfDecl, Units(u"Description"));
    }
    if (element == nullptr) return;
    if (element != parent) {
        if (uri != nullptr) SetRdfAttribute(element, u"about", uri->_GetString());
        parent->AppendChild(element);
    }

    CNSDeclGuard guard(this, element);
    CNSDeclGuard* const outerTarget = m_pDeclTarget;
    if (HasOption(kRdfXmlNamespacesOnResource) && m_frame.topLevel) m_pDeclTarget = &guard;
    if (typedNode) element->_SetNamespaceDecl(guard.DeclareNamespace(typeNamespace, true));
    // A named object is described in full only by its top-level element;
    // described again where it is met, a resource that refers to itself
    // would nest without end.
    if (!nested || uri == nullptr) {
        const TFrame frame = m_frame;
        m_frame.parent = element;
        m_frame.depth = depth;
        FillResourceElement(element, resource, namespaceFilter, typedNode ? type : nullptr);
        m_frame = frame;
    }
    m_pDeclTarget = outerTarget;
}

void CXmlGenerator::FillResourceElement(XML::CElement* element, CResource& resource,
                                        XML::CUri* namespaceFilter, CNode* skippedType) {
    if (m_bFailed || !ZAZ::IsValidPointer(element)) return;
    const TFrame outer = m_frame;
    m_frame.parent = element;
    // An element with parseType "Resource" takes no property attributes.
    const bool attributesAllowed = HasOption(kRdfXmlPropertyAttributes) &&
                                   !element->_HasAttributeNS(m_pRdfDecl->GetNamespace(), Units(u"parseType"));
    const std::vector<bool> asAttribute =
        attributesAllowed ? ChooseAttributes(resource, namespaceFilter) : std::vector<bool>();
    const TFrame inside = m_frame;
    CNSDeclGuard guard(this, element);
    const int outerItem = m_nItem;
    m_nItem = 1;
    for (int i = NextProperty(resource, -1, namespaceFilter); i != resource.GetPropertyEnd() && !m_bFailed;
         i = NextProperty(resource, i, namespaceFilter)) {
        CProperty* property = resource.GetPropertyValue(i);
        XML::CUri* predicate = property->_GetPredicate();
        if (static_cast<std::size_t>(i) < asAttribute.size() && asAttribute[i]) {
            const auto* literal = static_cast<const CLiteral*>(property->_GetObject());
            if (XML::CNamespaceDecl* declaration = Declare(guard, m_pGraph->GetNamespace(predicate)))
                element->SetAttributeText(declaration, m_pGraph->GetLocalName(predicate),
                                          literal->_GetContent());
            continue;
        }
        // Only the type the element is named by is left out, not other
        // statements with the same object.
        if (skippedType != nullptr && property->_GetObject() == skippedType &&
            IsRdfName(predicate, u"type")) {
            skippedType = nullptr;
            continue;
        }
        m_frame = inside;
        property->Accept(*this);
        if (m_pResult != nullptr) element->AppendChild(m_pResult);
        m_pResult = nullptr;
    }
    m_nItem = outerItem;
    m_frame = outer;
}

void CXmlGenerator::Visit(CProperty& property) {
    m_pResult = nullptr;
    if (m_bFailed) return;
    XML::CUri* predicate = property._GetPredicate();
    XML::CUri* ns = m_pGraph->GetNamespace(predicate);
    const unsigned short* name = m_pGraph->GetLocalName(predicate);
    if (ns == nullptr || IsEmpty(name)) return Fail();  // no RDF/XML name
    // rdf:_1, rdf:_2, … in order are written as rdf:li.
    if (ns == m_pGraph->GetRdfNamespace() && ItemNumber(name) == m_nItem && m_nItem > 0) {
        name = Units(u"li");
        ++m_nItem;
    }
    ZAZ::CObjectPtr<XML::CElement> element = NewElement(nullptr, name);
    if (element == nullptr) return;
    CNSDeclGuard guard(this, element);
    XML::CNamespaceDecl* declaration = Declare(guard, ns);
    if (declaration == nullptr) return;
    element->_SetNamespaceDecl(declaration);
    const TFrame outer = m_frame;
    m_frame = {element, false, outer.depth + 1};
    property._GetObject()->Accept(*this);
    m_frame = outer;
    m_pResult = element;
}

void CXmlGenerator::Visit(CLiteral& literal) {
    const unsigned short* text = literal._GetContent();
    if (!FitsOneNode(text)) return Fail();
    m_frame.parent->SetValue(text != nullptr ? text : Units(u""));
}

// No element around a property element carries xml:lang (property
// attributes are only written for literals without language), so a literal
// without language needs none either.
void CXmlGenerator::Visit(CPlainLiteral& literal) {
    Visit(static_cast<CLiteral&>(literal));
    if (!FitsOneNode(literal._GetLang())) return Fail();
    if (!IsEmpty(literal._GetLang())) m_frame.parent->_SetLang(literal._GetLang());
}

void CXmlGenerator::Visit(CTypedLiteral& literal) {
    Visit(static_cast<CLiteral&>(literal));
    if (XML::CUri* type = literal._GetType())
        SetRdfAttribute(m_frame.parent, u"datatype", type->_GetString());
}

XML::CNamespaceDecl* CXmlGenerator::Declare(CNSDeclGuard& guard, XML::CUri* ns) {
    return (m_pDeclTarget != nullptr ? *m_pDeclTarget : guard).DeclareNamespace(ns, true);
}

ZAZ::CObjectPtr<XML::CElement> CXmlGenerator::NewElement(const XML::CNamespaceDecl* declaration,
                                                         const unsigned short* name) {
    if (m_frame.depth >= kMaxDepth) {
        Fail();
        return nullptr;
    }
    ZAZ::CObjectPtr<XML::CElement> element = m_pDocument->CreateElement(declaration, name);
    if (element == nullptr) Fail();
    return element;
}

CResource* CXmlGenerator::FindType(CResource& resource) const {
    for (int i = resource.GetPropertyBegin(); i != resource.GetPropertyEnd();
         i = resource.GetPropertyNext(i)) {
        CProperty* property = resource.GetPropertyValue(i);
        if (IsRdfName(property->_GetPredicate(), u"type"))
            return dynamic_cast<CResource*>(property->_GetObject());
    }
    return nullptr;
}

bool CXmlGenerator::IsRdfName(XML::CUri* uri, const char16_t* localName) const {
    const unsigned short* name = m_pGraph->GetLocalName(uri);
    return name != nullptr && m_pGraph->GetNamespace(uri) == m_pGraph->GetRdfNamespace() &&
           zaz_wcscmp(name, Units(localName)) == 0;
}

// Attributes take plain literals without language of predicates that occur
// once, when the text reads back unchanged from an attribute: some readers
// give property attributes no language, whatever xml:lang says. Container
// items stay elements, and so does rdf:type, whose attribute form names a
// resource; so do namespaces without a usable prefix, since an attribute
// without prefix has no namespace.
std::vector<bool> CXmlGenerator::ChooseAttributes(CResource& resource, XML::CUri* namespaceFilter) const {
    std::vector<bool> chosen(static_cast<std::size_t>(resource.GetPropertyEnd()), false);
    std::unordered_map<const XML::CUri*, int> uses;
    for (int i = NextProperty(resource, -1, namespaceFilter); i != resource.GetPropertyEnd();
         i = NextProperty(resource, i, namespaceFilter))
        ++uses[resource.GetPropertyValue(i)->_GetPredicate()];
    for (int i = NextProperty(resource, -1, namespaceFilter); i != resource.GetPropertyEnd();
         i = NextProperty(resource, i, namespaceFilter)) {
        CProperty* property = resource.GetPropertyValue(i);
        XML::CUri* predicate = property->_GetPredicate();
        const auto* literal = dynamic_cast<const CPlainLiteral*>(property->_GetObject());
        if (literal == nullptr || !IsEmpty(literal->_GetLang()) || !FitsOneNode(literal->_GetContent()) ||
            !SurvivesAttributeNormalisation(literal->_GetContent()) || uses[predicate] > 1)
            continue;
        XML::CUri* ns = m_pGraph->GetNamespace(predicate);
        const unsigned short* name = m_pGraph->GetLocalName(predicate);
        if (ns == nullptr || IsEmpty(name)) continue;
        chosen[static_cast<std::size_t>(i)] = ns == m_pGraph->GetRdfNamespace()
                                                  ? ItemNumber(name) == 0 && !IsRdfName(predicate, u"type")
                                                  : IsUsablePrefix(m_pGraph->GetPrefix(ns));
    }
    return chosen;
}

bool CXmlGenerator::SetRdfAttribute(XML::CElement* element, const char16_t* name,
                                    const unsigned short* value) {
    return element->SetAttributeText(m_pRdfDecl, Units(name), value);
}

}  // namespace RDF
