/*
 * Turns an RDF/XML element tree into a CGraph of resources, predicates and literals. ParseXml
 * makes the graph and starts the walk; the inherited traverser calls back Visit, where m_state
 * decides whether a node is read as node element, property or literal. ReadNodeElement and
 * ReadProperty reach each other through ReadPropertyElement and ReadAsNode, so the recursion
 * follows the alternation of nodes and properties. State, subject, item counter and language are
 * members shared along this path, and scope objects put them back on the way out. Report marks the
 * graph as not faithful when content is lost.
 */
#include "cvrnxmp/rdfxmlparser.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "cvrnxml/xmlattr.h"
#include "cvrnxml/xmldocument.h"
#include "radeze/bsecrtl.h"
#include "radeze/bseerror.h"
#include "rdftext.h"

namespace RDF {

// The attributes of a property element that RDF/XML gives a meaning, found
// in one pass: the rdf: form wins over an unqualified one where the latter
// counts at all. One pass matters: elements may carry very many attributes.
struct CSyntaxAttributes {
    XML::CAttr* id = nullptr;
    XML::CAttr* bagId = nullptr;
    XML::CAttr* parseType = nullptr;
    XML::CAttr* resource = nullptr;
    XML::CAttr* nodeId = nullptr;
    XML::CAttr* datatype = nullptr;
    XML::CAttr* lang = nullptr;  // xml:lang
};

namespace {

// Codes of the findings, with the properties their messages show.
constexpr TPDFErrorCode kRdfNameOutsideSyntax = 0x0A090006;  // name
constexpr TPDFErrorCode kNoNamespace = 0x0A090009;           // property
constexpr TPDFErrorCode kUnqualified = 0x0A09000B;           // attr1, attr2
constexpr TPDFErrorCode kNotAllowed = 0x0A098004;            // feature
constexpr TPDFErrorCode kSecondIdentifier = 0x0A098007;
constexpr TPDFErrorCode kNotImplemented = 0x8A090001;  // feature
constexpr TPDFErrorCode kLiAttribute = 0x8A090002;
constexpr TPDFErrorCode kRemoved = 0x8A090003;       // feature
constexpr TPDFErrorCode kReservedName = 0x8A090005;  // n1, n2
constexpr TPDFErrorCode kParseType = 0x8A090008;     // type
constexpr TPDFErrorCode kInvalidUri = 0x8A09000A;    // uri

constexpr char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";

CText LocalName(const XML::CNSNode& node) {
    return CText([&](unsigned short* buffer, std::size_t size) { return node._GetLocalName(buffer, size); });
}
CText Prefix(const XML::CNSNode& node) {
    return CText([&](unsigned short* buffer, std::size_t size) { return node._GetPrefix(buffer, size); });
}
CText Value(const XML::CNode& node) {
    return CText([&](unsigned short* buffer, std::size_t size) { return node._GetValue(buffer, size); });
}
CText TextContent(const XML::CNode& node) {
    return CText(
        [&](unsigned short* buffer, std::size_t size) { return node._GetTextContent(buffer, size); });
}
CText Lang(const XML::CNode& node) {
    return CText([&](unsigned short* buffer, std::size_t size) { return node._GetLang(buffer, size); });
}

// The name of container item n: "_" and the number.
CText ItemName(std::int32_t n) {
    std::u16string name = u"_";
    for (const char digit : std::to_string(n)) name += static_cast<char16_t>(digit);
    return CText(name.c_str());
}

// The text of the URI that joining ns and name would make.
CText Joined(const XML::CUri* ns, const CText& name) {
    return Concat(ns != nullptr && ns->_GetString() != nullptr
                      ? reinterpret_cast<const char16_t*>(ns->_GetString())
                      : u"",
                  name);
}

// A container item name: "_" and a decimal number (what follows the digits
// does not matter).
bool IsItemName(const CText& name) {
    // The characters are tested in order, so a lone "_" fails at the second one. "_12" and "_1a"
    // pass, "_a" does not.
    return name[0] == u'_' && name[1] >= u'0' && name[1] <= u'9';
}

// The names RDF/XML reserves for its syntax, which name neither nodes nor
// properties.
bool IsSyntaxName(const CText& name) {
    // li and Description are missing here because each is refused on one side only: li by
    // ReadNodeElement, Description by PredicateOf.
    return name.IsAny({u"RDF", u"ID", u"about", u"bagID", u"parseType", u"resource", u"nodeID", u"aboutEach",
                       u"aboutEachPrefix"});
}

ZAZ::CError* Finding(TPDFErrorCode code, const char* name, const unsigned short* value) {
    return new ZAZ::CError(code, name, value);
}
ZAZ::CError* Finding(TPDFErrorCode code, const char* name, const char* value) {
    return new ZAZ::CError(code, name, value);
}

// Collects rdf: and unqualified attributes in two sets and merges them after the loop, so their
// order does not matter: rdf:resource="a" beats resource="b" whether it comes before or after it.
CSyntaxAttributes ScanSyntax(const XML::CElement& element, const XML::CUri* rdf, const XML::CUri* xml) {
    CSyntaxAttributes found, unqualified;
    for (XML::CAttr* attribute = element._GetFirstAttribute(); attribute != nullptr;
         attribute = attribute->_GetNextAttribute()) {
        const XML::CUri* ns = attribute->_GetNamespace();
        // Foreign attributes are passed over before their name is fetched, which keeps the loop
        // cheap. Namespaces are compared by address, so rdf and xml must be the very objects the
        // attributes refer to.
        if (ns != xml && ns != rdf && ns != nullptr) continue;
        const CText name = LocalName(*attribute);
        if (ns == xml) {
            if (name.Is(u"lang")) found.lang = attribute;
            continue;
        }
        CSyntaxAttributes& slots = ns == rdf ? found : unqualified;
        XML::CAttr** slot = name.Is(u"ID")          ? &slots.id
                            : name.Is(u"bagID")     ? &slots.bagId
                            : name.Is(u"parseType") ? &slots.parseType
                            : name.Is(u"resource")  ? &slots.resource
                            : name.Is(u"nodeID")    ? &slots.nodeId
                            : name.Is(u"datatype")  ? &slots.datatype
                                                    : nullptr;
        if (slot != nullptr) *slot = attribute;
    }
    // These three also count without a namespace. An unqualified ID, bagID or datatype stays
    // behind in the second set and has no effect here.
    if (found.parseType == nullptr) found.parseType = unqualified.parseType;
    if (found.resource == nullptr) found.resource = unqualified.resource;
    if (found.nodeId == nullptr) found.nodeId = unqualified.nodeId;
    return found;
}

std::u16string ToString(const CText& text) {
    return text.c_str() != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text.c_str())) : u"";
}

}  // namespace

// The language in scope while an element is read: the element's own xml:lang
// when it has one (the empty text: none), else the one around it. Kept as
// the walk descends, so no element looks up its ancestors' attributes.
class CXmlParser::CLangScope {
public:
    // m_saved is copied before the body replaces m_lang. A null lang changes nothing yet;
    // VisitGraph passes null to have the old value restored after it sets m_lang itself.
    CLangScope(CXmlParser& parser, XML::CAttr* lang) : m_parser(parser), m_saved(parser.m_lang) {
        if (lang != nullptr) parser.m_lang = ToString(Value(*lang));
    }
    CLangScope(const CLangScope&) = delete;
    CLangScope& operator=(const CLangScope&) = delete;
    ~CLangScope() { m_parser.m_lang = std::move(m_saved); }

private:
    CXmlParser& m_parser;
    std::u16string m_saved;
};

// Saves the parser's context, sets a new one and restores the old one at the
// end of the scope, so inner elements never disturb the outer ones' state.
class CXmlParser::CContextGuard {
public:
    CContextGuard(CXmlParser& parser, TParseType state, bool propertyNode, CResource* subject)
        : m_parser(parser),
          m_state(parser.m_state),
          m_bPropertyNode(parser.m_bPropertyNode),
          m_pSubject(parser.m_pSubject),
          m_itemCounter(parser.m_itemCounter) {
        parser.m_state = state;
        parser.m_bPropertyNode = propertyNode;
        parser.m_pSubject = subject;
        // An inner context counts its own rdf:li items, and the outer count goes on afterwards:
        // with a list nested in the second item the outer counter returns to 2, so the next outer
        // item is _3.
        parser.m_itemCounter = 0;
    }
    CContextGuard(const CContextGuard&) = delete;
    CContextGuard& operator=(const CContextGuard&) = delete;
    ~CContextGuard() {
        m_parser.m_state = m_state;
        m_parser.m_bPropertyNode = m_bPropertyNode;
        m_parser.m_pSubject = m_pSubject;
        m_parser.m_itemCounter = m_itemCounter;
    }

private:
    CXmlParser& m_parser;
    TParseType m_state;
    bool m_bPropertyNode;
    CResource* m_pSubject;
    std::int32_t m_itemCounter;
};

// Returns null for an element without a document. Otherwise the graph comes back even when parts
// were dropped, and the mark set by Report is what tells of the loss.
ZAZ::CObjectPtr<CGraph> CXmlParser::ParseXml(XML::CElement& element, unsigned int options,
                                             XML::CUri* rdfNamespace) {
    XML::CDocument* document = element.GetOwnerDocument();
    if (document == nullptr) return nullptr;
    ZAZ::CObjectPtr<CGraph> graph(new CGraph(document->GetUriPool(), document));
    m_pGraph = graph;
    m_options = options;
    // A caller may name another namespace for the RDF syntax. It serves to recognise elements and
    // attributes; PredicateOf and AddType replace it with the graph's own RDF namespace, so the
    // graph holds one form of these names.
    m_pRdfNamespace = rdfNamespace != nullptr ? rdfNamespace : graph->GetRdfNamespace();
    m_pXmlNamespace = graph->UriRefFromString(Units(kXmlNamespace));
    // Made from the graph's own namespace, so that ReadProperty can recognise rdf:type by
    // comparing pointers.
    m_pRdfType = graph->UriRefFromNsLocalName(graph->GetRdfNamespace(), Units(u"type"));
    VisitGraph(element);
    m_pGraph = nullptr;
    return graph;
}

void CXmlParser::VisitGraph(XML::CElement& element) {
    if (m_pGraph == nullptr || !element.IsValid()) return;
    CContextGuard context(*this, eNodeElements, false, nullptr);
    CLangScope lang(*this, nullptr);
    // The start element can lie deep in a document, so the language in force there is asked of the
    // element once; from then on the scopes carry it down.
    m_lang = ToString(Lang(element));
    // rdf:RDF is a mere wrapper around node elements. Without it the start element is itself the
    // node element to read.
    if (element._HasNamespace(m_pRdfNamespace) && LocalName(element).Is(u"RDF"))
        XML::CTraverser::Visit(element);
    else
        ReadNodeElement(element);
}

int CXmlParser::Visit(XML::CElement& element) {
    switch (m_state) {
        case eStart:
            VisitGraph(element);
            break;
        case eNodeElements:
            ReadNodeElement(element);
            break;
        case eLiteral:
            ReadLiteral(element, nullptr);
            break;
        case eProperties:
            ReadProperty(element, &element);
            break;
    }
    return 0;
}

int CXmlParser::Visit(XML::CAttr& attribute) {
    // Attributes of a node element are shorthand for properties with text values. They take the
    // same path as property elements, with a null element to tell them apart.
    if (m_state == eProperties && IsPropertyAttribute(attribute))
        ReadProperty(attribute, nullptr);
    else if (m_state == eLiteral)
        ReadLiteral(attribute, nullptr);
    return 0;
}

// dropped means that something in the input does not reach the graph. With it false the finding is
// reported but the content is still used.
void CXmlParser::Report(XML::CNode& node, ZAZ::CError* error, bool dropped) {
    if (dropped) m_pGraph->SetNotFaithful();
    ZAZ::IErrorContext::ReportError(&node, error);
}

bool CXmlParser::IsRdfOrNone(const XML::CNSNode& node) const {
    const XML::CUri* ns = node._GetNamespace();
    return ns == nullptr || ns == m_pRdfNamespace;
}

// ------------------------------------------------------------- node elements

CResource* CXmlParser::ReadNodeElement(XML::CElement& element) {
    // The language must be set before any attribute or child is read as a literal. For a property
    // element read as node ReadProperty has already set it, and doing so again changes nothing.
    CLangScope lang(*this, ScanSyntax(element, m_pRdfNamespace, m_pXmlNamespace).lang);
    XML::CUri* identifier = nullptr;
    if (!ScanIdentifier(element, identifier)) return nullptr;
    CResource* resource = m_pGraph->GetResource(identifier, true);
    // In a property element read as node the name is the predicate, which PredicateOf has dealt
    // with, so it is neither checked here nor made a type.
    if (!m_bPropertyNode) {
        const CText name = LocalName(element);
        if (element._HasNamespace(m_pRdfNamespace)) {
            if (IsSyntaxName(name) || name.Is(u"li")) {
                auto* error = new ZAZ::CError(kReservedName, "n1", name.c_str());
                error->GetProperties().Add("n2", "typed node element name");
                Report(element, error, true);
                return nullptr;
            }
            // An unknown name is reported but kept: rdf:Foo still gives the resource the type
            // rdf:Foo below.
            if (!name.IsAny({u"Description", u"Seq", u"Bag", u"Alt", u"Statement", u"Property", u"XMLLiteral",
                             u"List"}))
                Report(element, Finding(kRdfNameOutsideSyntax, "name", name.c_str()), false);
        }
        if (!element._HasNamespace(m_pRdfNamespace) || !name.Is(u"Description")) AddType(element, *resource);
    }
    // From here attributes and children are properties of resource. The guard must be in place
    // before the traverser runs, because ReadProperty adds to the subject it sets.
    CContextGuard context(*this, eProperties, false, resource);
    XML::CTraverser::Visit(element);
    return resource;
}

// identifier must be null on entry, since a value already there would count as a first name. It
// stays null when no attribute names the element; false means the element is dropped, after a
// report.
bool CXmlParser::ScanIdentifier(XML::CElement& element, XML::CUri*& identifier) {
    for (ZAZ::CObjectPtr<XML::CAttr> attribute(element._GetFirstAttribute()); attribute != nullptr;
         attribute = attribute->_GetNextAttribute()) {
        if (!IsRdfOrNone(*attribute)) continue;
        bool drop = false;
        XML::CUri* uri = IdentifierOf(*attribute, drop);
        if (drop) return false;
        if (uri == nullptr) continue;
        // about and ID together are two names for one node, even with equal values. Neither is
        // preferred; the node is given up.
        if (identifier != nullptr) {
            Report(*attribute, new ZAZ::CError(kSecondIdentifier), true);
            return false;
        }
        identifier = uri;
    }
    return true;
}

// The URI an attribute of a node element names it by, none when it names
// none; drop is set (after the report) when the element is to be dropped.
XML::CUri* CXmlParser::IdentifierOf(XML::CAttr& attribute, bool& drop) {
    const CText name = LocalName(attribute);
    if (name.Is(u"nodeID")) {
        // The option changes only the code of the finding; the element is dropped either way.
        Report(attribute,
               Finding((m_options & kStrictNodeId) != 0 ? kNotImplemented : kNotAllowed, "feature",
                       "rdf:nodeID"),
               true);
        drop = true;
        return nullptr;
    }
    if (name.Is(u"bagID") || (!m_bPropertyNode && name.IsAny({u"aboutEach", u"aboutEachPrefix"}))) {
        Report(attribute, Finding(kRemoved, "feature", Concat(u"rdf:", name).c_str()), true);
        drop = true;
        return nullptr;
    }
    XML::CUri* uri = IdentifierUri(attribute, name);
    // An unqualified about, ID or resource is reported but still used, so drop stays clear.
    if (uri != nullptr && attribute._GetNamespace() == nullptr) {
        auto* error = new ZAZ::CError(kUnqualified, "attr1", name.c_str());
        error->GetProperties().Add("attr2", name.c_str());
        Report(attribute, error, false);
    }
    return uri;
}

// What an about, ID or (in a property element read as node) resource
// attribute names, resolved against the element's base; none for others.
XML::CUri* CXmlParser::IdentifierUri(XML::CAttr& attribute, const CText& name) {
    // The base is asked of the owner element and not of the document, since xml:base can make it
    // differ from one element to the next.
    XML::CElement* element = attribute._GetOwnerElement();
    XML::CUri* base = element != nullptr ? element->_GetBaseUri() : nullptr;
    CUriNamespacePool& pool = *m_pGraph->GetUriNamespacePool();
    const CText value = Value(attribute);
    // An about or ID on a property element does not name its object. With parseType="Resource" and
    // no resource attribute the object therefore gets no identifier.
    if (m_bPropertyNode)
        return name.Is(u"resource") ? pool.Resolve(base, pool.UriRefFromString(OrEmpty(value))) : nullptr;
    if (name.Is(u"about")) {
        if (value[0] == u'#' && (m_options & kStrictId) == 0)
            Report(attribute,
                   Finding(kNotAllowed, "feature", "fragment-only URI-reference(rdf:about='#...')"), false);
        return pool.Resolve(base, pool.UriRefFromString(OrEmpty(value)));
    }
    if (!name.Is(u"ID")) return nullptr;
    // ID="x" stands for the reference #x. A reference holding just that fragment is built and
    // joined to the base, the way about="#x" is resolved above.
    XML::CUri* fragment = pool.UriFromComponents(nullptr, nullptr, Units(u""), nullptr, OrEmpty(value));
    Report(attribute,
           Finding((m_options & kStrictId) != 0 ? kNotImplemented : kNotAllowed, "feature", "rdf:ID"), false);
    return pool.Resolve(base, fragment);
}

// A typed node element gives its resource the property rdf:type.
void CXmlParser::AddType(XML::CElement& element, CResource& resource) {
    XML::CUri* ns = element._GetNamespace();
    if (ns == m_pRdfNamespace) ns = m_pGraph->GetRdfNamespace();
    const CText name = LocalName(element);
    // The result is null when the joined text already belongs to another split: "x/" with "ab" and
    // "x/a" with "b" both make "x/ab", and the later one fails.
    XML::CUri* type = m_pGraph->UriRefFromNsLocalName(ns, name.c_str());
    if (ns != nullptr) {
        const CText prefix = Prefix(element);
        m_pGraph->SetPrefix(ns, OrEmpty(prefix));
    }
    if (type == nullptr) {
        // The same URI text was made from another namespace before.
        Report(element, Finding(kInvalidUri, "uri", Joined(ns, name).c_str()), true);
        return;
    }
    resource.AddProperty(m_pRdfType, m_pGraph->GetResource(type, true));
}

// ---------------------------------------------------------------- properties

bool CXmlParser::IsPropertyAttribute(XML::CAttr& attribute) const {
    // These names belong to ScanIdentifier and ReadPropertyElement, so they are passed over
    // without a report. PredicateOf would refuse them with a finding.
    if (IsRdfOrNone(attribute) && LocalName(attribute).IsAny({u"about", u"aboutEach", u"aboutEachPrefix",
                                                              u"ID", u"parseType", u"resource", u"nodeID"}))
        return false;
    const CText prefix = Prefix(attribute);
    // Three characters are compared, so xml, xmlns and longer prefixes beginning with xml are
    // passed over. Without this xml:lang would be read as a property of the resource.
    return !(prefix[0] == u'x' && prefix[1] == u'm' && prefix[2] == u'l');
}

void CXmlParser::ReadProperty(XML::CNSNode& node, XML::CElement* element) {
    const CSyntaxAttributes syntax =
        element != nullptr ? ScanSyntax(*element, m_pRdfNamespace, m_pXmlNamespace) : CSyntaxAttributes();
    CLangScope lang(*this, syntax.lang);
    bool ignore = false;
    // The predicate comes first and uses up the rdf:li number. If the object of the second of
    // three items is then dropped, the third is still _3 and the container has a gap.
    XML::CUri* predicate = PredicateOf(node, element == nullptr, ignore);
    if (ignore) return;
    bool dropped = false;
    ZAZ::CObjectPtr<CNode> object;
    // There are three outcomes: an object; dropped set, with the finding already reported; or null
    // with dropped clear, which means that the content is to be read as text.
    if (element != nullptr) object = ReadPropertyElement(*element, syntax, dropped);
    if (dropped) return;
    if (object == nullptr) {
        // The value of rdf:type is a URI even when written as text, as in the attribute
        // rdf:type="x", so it becomes a resource and not a literal.
        if (predicate != nullptr && predicate == m_pRdfType)
            object = m_pGraph->GetResource(m_pGraph->UriRefFromString(OrEmpty(TextContent(node))), true);
        else
            object = ReadLiteral(node, syntax.datatype);
    }
    if (object == nullptr) return;
    // Tested only after the object was read, so that findings inside the object are reported as
    // well.
    if (predicate == nullptr) {
        // The joined name was made from another namespace and local name before.
        Report(node, Finding(kInvalidUri, "uri", Joined(node._GetNamespace(), LocalName(node)).c_str()),
               true);
        return;
    }
    m_pSubject->AddProperty(predicate, object);
}

// The predicate of a property element or attribute. ignore is set (after
// the report) when the node is no property; none with ignore clear when the
// predicate's name cannot be made.
XML::CUri* CXmlParser::PredicateOf(XML::CNSNode& node, bool isAttribute, bool& ignore) {
    XML::CUri* ns = node._GetNamespace();
    CText name = LocalName(node);
    // type is the one name accepted without a namespace; it is taken as rdf:type.
    if (ns == nullptr && !name.Is(u"type")) {
        Report(node, Finding(kNoNamespace, "property", name.c_str()), true);
        ignore = true;
        return nullptr;
    }
    if (ns == nullptr || ns == m_pRdfNamespace) {
        ns = m_pGraph->GetRdfNamespace();
        if (IsSyntaxName(name) || name.Is(u"Description")) {
            auto* error = new ZAZ::CError(kReservedName, "n1", name.c_str());
            error->GetProperties().Add("n2", "property name");
            Report(node, error, true);
            ignore = true;
            return nullptr;
        }
        if (name.Is(u"li")) {
            if (isAttribute) Report(node, new ZAZ::CError(kLiAttribute), false);
            // The counter is raised before use, so the first rdf:li is _1. Explicit names such as
            // rdf:_5 do not move it: a first rdf:li after that one is still _1.
            name = ItemName(++m_itemCounter);
        } else if (!IsItemName(name) &&
                   !name.IsAny({u"subject", u"predicate", u"object", u"type", u"value", u"first", u"rest"})) {
            Report(node, Finding(kRdfNameOutsideSyntax, "name", name.c_str()), false);
        }
    }
    const CText prefix = Prefix(node);
    if (!prefix.empty()) m_pGraph->SetPrefix(ns, prefix.c_str());
    return m_pGraph->UriRefFromNsLocalName(ns, name.c_str());
}

ZAZ::CObjectPtr<CNode> CXmlParser::ReadPropertyElement(XML::CElement& element,
                                                       const CSyntaxAttributes& syntax, bool& dropped) {
    // The ID or bagID is lost, but reading of the property goes on, so the dropped parameter is
    // left alone.
    if (syntax.id != nullptr) Report(*syntax.id, Finding(kNotImplemented, "feature", "rdf:ID"), true);
    if (syntax.bagId != nullptr) Report(*syntax.bagId, Finding(kRemoved, "feature", "rdf:bagID"), true);

    // The order of the tests is the order of precedence: parseType decides alone, then resource,
    // nodeID, a child element and, last, other attributes.
    if (syntax.parseType != nullptr) {
        const CText type = Value(*syntax.parseType);
        if (type.Is(u"Resource")) return ReadAsNode(element, true, dropped);
        dropped = true;
        if (type.Is(u"Literal") || type.Is(u"Collection")) {
            const std::string feature =
                type.Is(u"Literal") ? "parseType='Literal'" : "parseType='Collection'";
            Report(element, Finding(kNotImplemented, "feature", feature.c_str()), true);
        } else {
            Report(element, Finding(kParseType, "type", type.c_str()), true);
        }
        return nullptr;
    }
    if (syntax.resource != nullptr) return ReadAsNode(element, true, dropped);
    if (syntax.nodeId != nullptr) {
        Report(element, Finding(kNotImplemented, "feature", "rdf:nodeID"), true);
        dropped = true;
        return nullptr;
    }
    if (XML::CElement* child = element._GetFirstChildElement()) return ReadAsNode(*child, false, dropped);
    // Attributes outside these two namespaces are properties of the object: ex:a="1" on an
    // otherwise empty property element gives a resource with ex:a. With just xml:lang or
    // rdf:datatype the content stays a literal.
    ZAZ::CPtrArray<const XML::CUri*> syntaxNamespaces;
    syntaxNamespaces.Add(m_pRdfNamespace);
    syntaxNamespaces.Add(m_pXmlNamespace);
    if (element._HasAttributesExceptAllNS(syntaxNamespaces)) return ReadAsNode(element, true, dropped);
    return nullptr;
}

// The object a property element holds as node element (itself, or its
// first child element); dropped is set when there is none.
CResource* CXmlParser::ReadAsNode(XML::CElement& node, bool propertyNode, bool& dropped) {
    // The subject is passed on unchanged; ReadNodeElement sets the new one once it has the
    // resource. propertyNode tells it and the identifier methods that the element is the property
    // itself.
    CContextGuard context(*this, eNodeElements, propertyNode, m_pSubject);
    CResource* resource = ReadNodeElement(node);
    dropped = resource == nullptr;
    return resource;
}

// ------------------------------------------------------------------ literals

ZAZ::CObjectPtr<CNode> CXmlParser::ReadLiteral(XML::CNSNode& node, XML::CAttr* datatype) {
    CContextGuard context(*this, eLiteral, false, nullptr);
    const CText text = node._GetType() == XML::eElementNode ? TextContent(node) : Value(node);
    if (datatype != nullptr) {
        XML::CUri* uri = m_pGraph->UriRefFromString(OrEmpty(Value(*datatype)));
        // A datatype has to be an absolute URI. A relative one is not resolved but reported, and
        // the property is lost. The language plays no part in a typed literal.
        if (uri->IsValid() && !uri->_IsRelative()) return m_pGraph->CreateTypedLiteral(OrEmpty(text), uri);
        Report(*datatype, Finding(kInvalidUri, "uri", uri->_GetString()), true);
        return nullptr;
    }
    const auto* language = reinterpret_cast<const unsigned short*>(m_lang.c_str());
    // An empty m_lang means no language and is handed on as null.
    return m_pGraph->CreatePlainLiteral(OrEmpty(text), m_lang.empty() ? nullptr : language);
}

}  // namespace RDF
