/*
 * Turns an RDF graph into an XMP tree and reports what does not map cleanly. ParseRdf sets up the
 * state and visits the graph, whose resources are merged one after another into the single root
 * m_pMeta. Each visit of an object leaves its node in m_pResult, and the property visit that asked
 * for it stores the node in m_pContainer as a field, an array member or a qualifier.
 * VisitProperties saves and restores that container state around nested resources. Findings go
 * through Report, or through Drop, which also marks the result as not faithful to the graph.
 */
#include "cvrnxmp/xmprdfparser.h"

#include "cvrnxmp/xmpcompare.h"
#include "cvrnxmp/xmpfindingcap.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "rdftext.h"

namespace XMP {

namespace {

// Codes of the findings, with the properties their messages show.
constexpr TPDFErrorCode kNamespaceWarning = 0x0A09440B;  // uri
constexpr TPDFErrorCode kNamespaceError = 0x0A09C40B;    // uri
constexpr TPDFErrorCode kCircular = 0x8A09440D;
constexpr TPDFErrorCode kSecondResource = 0x0A09C403;
constexpr TPDFErrorCode kAnonymousResource = 0x0A09C40C;
constexpr TPDFErrorCode kNodeType = 0x0A09C407;          // prefix, name
constexpr TPDFErrorCode kTopLevelType = 0x0A09C404;      // prefix, name
constexpr TPDFErrorCode kRepeatedProperty = 0x0A09C40E;  // prefix, name
constexpr TPDFErrorCode kNotAMember = 0x8A094405;        // prefix, name
constexpr TPDFErrorCode kTypedLiteral = 0x0A09C408;
constexpr TPDFErrorCode kSharedResource = 0x8A094410;
constexpr TPDFErrorCode kTooDeep = 0x8A094412;  // depth

// Counts a visit of resource for as long as it lasts.
class CVisitCount {
public:
    // The count is thus the number of visits of this resource that are nested in each other at the
    // moment, not a total over the parse.
    explicit CVisitCount(RDF::CResource& resource) : m_resource(resource) { ++m_resource.m_visitCount; }
    ~CVisitCount() { --m_resource.m_visitCount; }
    CVisitCount(const CVisitCount&) = delete;
    CVisitCount& operator=(const CVisitCount&) = delete;

private:
    RDF::CResource& m_resource;
};

bool IsBlank(unsigned short c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The position N of a member name "_N": blanks and a sign may lead, what
// follows the digits does not count. 0 unless 1 <= N <= limit, so that the
// array a resource makes never has more positions than it has properties.
int MemberPosition(const unsigned short* name, int limit) {
    if (name == nullptr || *name++ != '_') return 0;
    while (IsBlank(*name)) ++name;
    bool negative = false;
    if (*name == '+' || *name == '-') negative = *name++ == '-';
    if (*name < '0' || *name > '9') return 0;
    long long n = 0;
    // Once n exceeds limit it stops growing while the remaining digits are still skipped, so a
    // long run of digits cannot overflow. With limit 5, "_12" ends with n at 12 and gives 0; with
    // limit 9, "_007" gives 7.
    for (; *name >= '0' && *name <= '9'; ++name)
        if (n <= limit) n = n * 10 + (*name - '0');
    return !negative && n >= 1 && n <= limit ? static_cast<int>(n) : 0;
}

// An empty URI does not pass, nor does one ending in any other character, such as "urn:x".
bool EndsNamespace(const XML::CUri* uri) {
    const unsigned short* text = uri != nullptr ? uri->_GetString() : nullptr;
    if (text == nullptr || *text == 0) return false;
    const unsigned short last = text[zaz_wcslen(text) - 1];
    return last == '/' || last == '#';
}

}  // namespace

ZAZ::CObjectPtr<CMeta> CRdfParser::ParseRdf(RDF::CGraph& graph, TConformance conformance,
                                            ZAZ::IErrorContext* metaContext, bool strict) {
    if (!graph.IsValid()) return nullptr;
    m_pGraph = &graph;
    m_conformance = conformance;
    m_bStrict = strict;
    // All state is reset for every call, so one parser can be used for several graphs in turn.
    m_bNotFaithful = false;
    m_mapped.clear();
    m_depth = 0;
    m_pMeta = new CMeta(nullptr, graph.GetUriNamespacePool()->GetUriPool(), metaContext);
    // Both names are looked up once and later compared by pointer with the predicates. That relies
    // on the graph giving the same CUri object for the same URI.
    m_pRdfType = RdfName(u"type");
    m_pRdfValue = RdfName(u"value");
    CFindingCap cap(&graph);
    // The cap is a local object, so m_pCap is valid only until Finish below. Report must not be
    // called outside this span.
    m_pCap = &cap;
    graph.Accept(*this);
    cap.Finish();
    m_pCap = nullptr;
    m_pResult = nullptr;
    m_pContainer = nullptr;
    m_mapped.clear();
    return std::move(m_pMeta);
}

// ------------------------------------------------------------------ visits

void CRdfParser::Visit(RDF::CGraph& graph) {
    // Namespaces are checked before any resource, so their findings come first.
    if (m_bStrict) CheckNamespaces();
    for (int i = graph.GetResourceBegin(); i != graph.GetResourceEnd(); i = graph.GetResourceNext(i)) {
        // Set again for each resource, because the first property visited clears it.
        m_bTopLevel = true;
        graph.GetResourceValue(i)->Accept(*this);
    }
    for (int i = graph.GetLostResourceBegin(); i != graph.GetLostResourceEnd();
         i = graph.GetLostResourceNext(i)) {
        m_bTopLevel = true;
        graph.GetLostResourceValue(i)->Accept(*this);
    }
}

void CRdfParser::CheckNamespaces() {
    for (int i = m_pGraph->GetNamespaceBegin(); i != m_pGraph->GetNamespaceEnd();
         i = m_pGraph->GetNamespaceNext(i)) {
        XML::CUri* ns = m_pGraph->GetNamespaceValue(i);
        if (ns != nullptr && !EndsNamespace(ns))
            Report(new ZAZ::CError(m_conformance <= 3 ? kNamespaceWarning : kNamespaceError, "uri",
                                   ns->_GetString()));
    }
}

void CRdfParser::Visit(RDF::CResource& resource) {
    const CVisitCount counted(resource);
    // A top-level visit does not enter the resource in m_mapped, so a top-level resource may
    // appear once more below itself. If A refers to A, the visits count 1 at the top and 2 as an
    // object, and the third is refused here. A cycle among nested resources ends earlier, at the
    // m_mapped test in VisitObject.
    if (resource.m_visitCount > 2) {
        m_pResult = nullptr;
        Drop(new ZAZ::CError(kCircular));
    } else if (m_bTopLevel) {
        VisitTopLevel(resource);
    } else {
        VisitObject(resource);
    }
}

void CRdfParser::VisitTopLevel(RDF::CResource& resource) {
    // The root is the container for every top-level resource, even one that adds nothing.
    m_pResult = m_pMeta.Get();
    // Leaves before the URI is looked at, so a resource without properties neither names the tree
    // nor counts as a second resource.
    if (resource.GetPropertyNumber() == 0) return;
    if (XML::CUri* uri = resource._GetUriRef()) {
        // The URI is taken only while the tree is still empty. Once it has properties, a further
        // resource with a URI is reported and its own URI is lost, but its properties are still
        // merged in below.
        if (m_pMeta->GetPropertyBegin() == m_pMeta->GetPropertyEnd())
            m_pMeta->SetUri(uri);
        else
            Drop(new ZAZ::CError(kSecondResource));
    } else if (m_bStrict) {
        Report(kAnonymousResource);
    }
    VisitProperties(resource, m_pMeta, false);
    m_pResult = m_pMeta.Get();
}

// A resource reached from several properties would be copied into the tree
// at each of them, and a chain of such resources doubles at every link:
// only its first reference maps it. A reference to a resource that says
// nothing of its own is a URI value, a literal holding the URI that is
// written as a reference again: an empty structure would lose it.
void CRdfParser::VisitObject(RDF::CResource& resource) {
    XML::CUri* uri = resource._GetUriRef();
    if (uri != nullptr && resource.GetPropertyNumber() == 0) {
        CLiteral* value = m_pMeta->CreateLiteral(uri->_GetString(), nullptr);
        value->SetIsUri(true);
        m_pResult = value;
        return;
    }
    // The insert fails when the resource was mapped before. The property then gets an empty
    // structure as a placeholder, so that it does not vanish from its container.
    if (!m_mapped.insert(&resource).second) {
        m_pResult = m_pMeta->CreateStructure();
        Drop(new ZAZ::CError(kSharedResource));
        return;
    }
    // Bounds the recursion, since each nested resource adds several calls to the stack. The value
    // becomes null, which makes the property visit skip it.
    if (m_depth >= kMaxNesting) {
        m_pResult = nullptr;
        Drop(new ZAZ::CError(kTooDeep, "depth", kMaxNesting));
        return;
    }
    ++m_depth;
    const int value = resource.GetPropertyBeginByPredicate(m_pRdfValue);
    RDF::CNode* valueObject =
        value != resource.GetPropertyEnd() ? resource.GetPropertyValue(value)->GetObject() : nullptr;
    // Holds the node by itself, because visiting the properties overwrites m_pResult.
    ZAZ::CObjectPtr<CNode> container;
    if (valueObject != nullptr) {
        // With an rdf:value the node is the one made from that value, whatever rdf:type says. The
        // other properties of the resource then become its qualifiers.
        valueObject->Accept(*this);
        container = m_pResult;
        VisitProperties(resource, container, true);
    } else {
        container = ContainerOf(resource);
        VisitProperties(resource, container, false);
    }
    --m_depth;
    m_pResult = container;
}

CNode* CRdfParser::ContainerOf(RDF::CResource& resource) {
    // A missing type, a type given as a literal and a type resource without a URI all end in a
    // plain structure, without a finding from here.
    const int type = resource.GetPropertyBeginByPredicate(m_pRdfType);
    auto* object = type != resource.GetPropertyEnd()
                       ? dynamic_cast<RDF::CResource*>(resource.GetPropertyValue(type)->GetObject())
                       : nullptr;
    XML::CUri* uri = object != nullptr ? object->_GetUriRef() : nullptr;
    if (uri == nullptr) return m_pMeta->CreateStructure();
    // Pointer comparison works here for the same reason as with m_pRdfType: the graph keeps one
    // object per URI.
    if (uri == RdfName(u"Bag")) return m_pMeta->CreateBag();
    if (uri == RdfName(u"Seq")) return m_pMeta->CreateSeq();
    if (uri == RdfName(u"Alt")) return m_pMeta->CreateAlt();
    // The kind is lost but the properties are not: they become fields of a structure.
    Drop(NameFinding(kNodeType, uri));
    return m_pMeta->CreateStructure();
}

void CRdfParser::VisitProperties(RDF::CResource& resource, CNode* container, bool qualifierMode) {
    // Visiting an object can come back here for a nested resource. Without saving these three
    // values, the remaining properties of the outer resource would land in the inner container.
    const ZAZ::CObjectPtr<CNode> outerContainer = m_pContainer;
    const bool outerMode = m_bQualifierMode;
    const int outerMembers = m_nMembers;
    m_pContainer = container;
    m_bQualifierMode = qualifierMode;
    // This is the upper limit for member positions in AddMember. It counts every property, so a
    // bag with an rdf:type and two members has a limit of 3.
    m_nMembers = resource.GetPropertyNumber();
    for (int i = resource.GetPropertyBegin(); i != resource.GetPropertyEnd(); i = resource.GetPropertyNext(i))
        if (RDF::CProperty* property = resource.GetPropertyValue(i)) property->Accept(*this);
    m_pContainer = outerContainer;
    m_bQualifierMode = outerMode;
    m_nMembers = outerMembers;
}

void CRdfParser::Visit(RDF::CProperty& property) {
    // From here on every resource reached is the object of a property, so Visit must send it to
    // VisitObject.
    m_bTopLevel = false;
    XML::CUri* predicate = property.GetPredicate();
    RDF::CNode* object = property.GetObject();
    if (predicate == nullptr || object == nullptr) return;
    // The value is the container itself; a type names the container's kind
    // and is no content (its object is only read for what a literal reports).
    if (m_bQualifierMode && predicate == m_pRdfValue) return;
    if (predicate == m_pRdfType) {
        if (dynamic_cast<RDF::CResource*>(object) == nullptr) object->Accept(*this);
        if (m_bStrict && m_pContainer == m_pMeta.Get()) {
            auto* type = dynamic_cast<RDF::CResource*>(object);
            Report(NameFinding(kTopLevelType, type != nullptr ? type->_GetUriRef() : nullptr));
        }
        return;
    }
    object->Accept(*this);
    const ZAZ::CObjectPtr<CNode> node = std::move(m_pResult);
    // The object was visited all the same, so its findings are reported even when there is no
    // container to take the node.
    if (node == nullptr || m_pContainer == nullptr) return;
    if (m_bQualifierMode) {
        XML::CUri* ns = m_pGraph->GetNamespace(predicate);
        // A refused qualifier only sets the flag; no finding is reported for it.
        if (m_pContainer->SetQualifier(ns, m_pGraph->GetLocalName(predicate), node) == nullptr)
            m_bNotFaithful = true;
        // The tree needs the prefix for each namespace that comes into use, so it is carried over
        // with the entry.
        m_pMeta->SetPrefix(ns, m_pGraph->GetPrefix(ns));
    } else if (auto* structure = dynamic_cast<CStructure*>(m_pContainer.Get())) {
        AddField(*structure, predicate, node);
    } else if (auto* array = dynamic_cast<CArray*>(m_pContainer.Get())) {
        AddMember(*array, predicate, node);
    }
}

void CRdfParser::AddField(CStructure& structure, XML::CUri* predicate, CNode* node) {
    XML::CUri* ns = m_pGraph->GetNamespace(predicate);
    const unsigned short* name = m_pGraph->GetLocalName(predicate);
    // Must run before SetProperty, while the earlier value can still be compared. An equal
    // repetition loses nothing and is mentioned in strict mode only; a differing one is a loss.
    if (CNode* old = structure.GetProperty(ns, name)) {
        bool equal;
        {
            // Silences the messages of the comparison itself. The block ends its effect before the
            // finding below is reported.
            const ZAZ::CErrorSuppressor quiet(node);
            CCompare compare(m_pMeta->GetUriPool());
            equal = compare.Compare(*old, *node);
        }
        if (!equal)
            Drop(NameFinding(kRepeatedProperty, predicate));
        else if (m_bStrict)
            Report(NameFinding(kRepeatedProperty, predicate));
    }
    if (structure.SetProperty(ns, name, node) == nullptr) m_bNotFaithful = true;
    m_pMeta->SetPrefix(ns, m_pGraph->GetPrefix(ns));
}

void CRdfParser::AddMember(CArray& array, XML::CUri* predicate, CNode* node) {
    const int position = m_pGraph->GetNamespace(predicate) == m_pGraph->GetRdfNamespace()
                             ? MemberPosition(m_pGraph->GetLocalName(predicate), m_nMembers)
                             : 0;
    if (position == 0) {
        Drop(NameFinding(kNotAMember, predicate));
        return;
    }
    // Members may arrive in any order. If "_3" comes first the array grows to 3, and positions 1
    // and 2 stay unfilled until their own members are stored.
    if (array.size() < position) array.SetSize(position);
    array.SetAt(position - 1, node);
}

void CRdfParser::Visit(RDF::CPlainLiteral& literal) {
    m_pResult = m_pMeta->CreateLiteral(literal._GetContent(), literal._GetLang());
}

void CRdfParser::Visit(RDF::CTypedLiteral& literal) {
    // The text survives without its datatype, which the tree has no place for; hence the finding
    // although a value is kept.
    m_pResult = m_pMeta->CreateLiteral(literal._GetContent(), nullptr);
    Drop(new ZAZ::CError(kTypedLiteral));
}

XML::CUri* CRdfParser::RdfName(const char16_t* name) const {
    return m_pGraph->UriRefFromNsLocalName(m_pGraph->GetRdfNamespace(), RDF::Units(name));
}

// ------------------------------------------------------------------ findings

void CRdfParser::Report(TPDFErrorCode code) {
    Report(new ZAZ::CError(code));
}

void CRdfParser::Report(ZAZ::CContextError* error) {
    ZAZ::IErrorContext::ReportError(m_pCap, error);
}

void CRdfParser::Drop(ZAZ::CContextError* error) {
    // Set separately from the report, so the flag holds whatever becomes of the message.
    m_bNotFaithful = true;
    Report(error);
}

// Builds the finding without reporting it, so the caller chooses between Report and Drop. A null
// uri gives an empty prefix and an empty name.
ZAZ::CContextError* CRdfParser::NameFinding(TPDFErrorCode code, XML::CUri* uri) const {
    static const unsigned short kEmpty[] = {0};
    const unsigned short* prefix =
        uri != nullptr ? m_pGraph->GetPrefix(m_pGraph->GetNamespace(uri)) : nullptr;
    const unsigned short* name = uri != nullptr ? m_pGraph->GetLocalName(uri) : nullptr;
    // A URI not made of namespace and name shows whole.
    if (name == nullptr && uri != nullptr) name = uri->_GetString();
    return new ZAZ::CError(code, "prefix", prefix != nullptr ? prefix : kEmpty, "name",
                           name != nullptr ? name : kEmpty);
}

}  // namespace XMP
