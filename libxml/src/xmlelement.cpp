/*
 * Reads and changes names, namespaces, attributes and child elements directly in the libxml2 tree,
 * converting between UTF-16 and UTF-8 at each call. Methods with a leading underscore use the
 * handle unchecked and need a valid wrapper. Those that return a text pointer fill the owner
 * document's shared buffer, so the text lasts until its next use. Calls that may free attributes
 * or their values install the thread's hook first, so that wrappers learn of it. An error that
 * climbs through elements gains one path segment at each.
 */
#include "cvrnxml/xmlelement.h"

#include <cstring>
#include <string>

#include "cvrnxml/xmlattr.h"
#include "cvrnxml/xmldocument.h"
#include "cvrnxml/xmlnamespace.h"
#include "cvrnxml/xmltraverser.h"
#include "cvrnxml/xmluri.h"
#include "libxml2common.h"
#include "radeze/bseerror.h"
#include "radeze/bsestring.h"

namespace XML {

namespace {

using TText = ZAZ::CBasicString<unsigned short>;

// Longest name a path segment shows, in 16-bit units.
constexpr unsigned long kMaxSegmentName = 63;

// A default namespace has no prefix, so its elements show the bare name and look like elements
// without namespace.
std::string QualifiedName(xmlNodePtr node) {
    std::string name;
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        name.append(reinterpret_cast<const char*>(node->ns->prefix)).append(1, ':');
    return name.append(reinterpret_cast<const char*>(node->name));
}

// The URI text of a namespace filter (none: no namespace).
TUtf8 UriText(const CUri* uri) {
    return ToUtf8(ZAZ::IsValidPointer(uri) ? uri->GetString() : nullptr);
}

// The cast needs an element or attribute, which holds because the searches step through elements
// only. The test makes a wrapper for each node it looks at.
bool InNamespace(xmlNodePtr node, const CUri* uri) {
    return static_cast<const CNSNode*>(Wrap(node))->_HasNamespace(uri);
}

bool HasLocalName(xmlNodePtr node, const unsigned short* localName) {
    return EqualsText(node->name, localName);
}

// Walks element by element from start (included) until one matches.
template <class TStep, class TMatch>
CElement* FindElement(xmlNodePtr start, TStep step, TMatch match) {
    // The start is tested too, so sibling searches begin at the neighbour.
    for (xmlNodePtr node = start; node != nullptr; node = step(node))
        if (match(node)) return CElement::ElementFromHandle(node);
    return nullptr;
}

template <class TStep>
CElement* FindElement(xmlNodePtr start, TStep step, const CUri* uri) {
    return FindElement(start, step, [uri](xmlNodePtr node) { return InNamespace(node, uri); });
}

template <class TStep>
CElement* FindElement(xmlNodePtr start, TStep step, const CUri* uri, const unsigned short* localName) {
    return FindElement(start, step, [uri, localName](xmlNodePtr node) {
        return InNamespace(node, uri) && HasLocalName(node, localName);
    });
}

xmlNodePtr Next(xmlNodePtr node) {
    return LibXml2().xmlNextElementSibling(node);
}
xmlNodePtr Previous(xmlNodePtr node) {
    return LibXml2().xmlPreviousElementSibling(node);
}

// xmlHasProp and xmlHasNsProp may answer the DTD's declaration of a default, cast to an attribute.
// It is no node of the element, so it must be neither wrapped as CAttr nor removed. Text getters
// skip this filter and do answer the default.
xmlAttrPtr AttributeOf(xmlAttrPtr attribute) {
    return attribute != nullptr && attribute->type == XML_ATTRIBUTE_NODE ? attribute : nullptr;
}

// The segment an element adds to the path of an error that came through
// child: "@" and the name of an attribute, the name of an element with its
// position among equally named siblings when it has any.
TText PathSegment(xmlNodePtr parent, const CNode* child) {
    TText segment;
    const xmlNodePtr node = NodeOfArgument(child);
    if (node == nullptr || (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE))
        return segment;
    if (node->type == XML_ATTRIBUTE_NODE) segment += static_cast<unsigned short>('@');
    const unsigned short* name = child->_GetName();
    unsigned long length = zaz_wcslen(name);
    // The "@" takes one of the 63 units, which leaves 62 for an attribute's name.
    const unsigned long limit = node->type == XML_ATTRIBUTE_NODE ? kMaxSegmentName - 1 : kMaxSegmentName;
    // A cut must not split a surrogate pair. If an element name has 70 units and the 63rd is
    // 0xD83D, masking gives 0xD800, the mark of a first half, so 62 units are kept.
    if (length > limit) length = (name[limit - 1] & 0xFC00) == 0xD800 ? limit - 1 : limit;
    segment.Append(name, length);
    if (node->type != XML_ELEMENT_NODE) return segment;
    const std::string qualified = QualifiedName(node);
    int index = 0, count = 0;
    // Counts the parent's elements with the same prefix and name, and notes the child's place
    // among them, starting from 1 as XPath does.
    for (xmlNodePtr sibling = LibXml2().xmlFirstElementChild(parent); sibling != nullptr;
         sibling = Next(sibling)) {
        if (QualifiedName(sibling) != qualified) continue;
        ++count;
        if (sibling == node) index = count;
    }
    // Among the children a, b, a the last one becomes "a[2]", while b stands alone and stays "b".
    if (count >= 2) {
        const std::string position = "[" + std::to_string(index) + "]";
        for (char c : position) segment += static_cast<unsigned short>(c);
    }
    return segment;
}

}  // namespace

// ------------------------------------------------------------------ CNSNode

std::size_t CNSNode::_GetName(unsigned short* buffer, std::size_t size) const {
    // The joined name is a temporary string that lives until the copy is done.
    return CopyToBuffer(reinterpret_cast<const xmlChar*>(QualifiedName(NodeOf(this)).c_str()), buffer, size);
}

// Answers 0 both for a node without namespace and for one in a default namespace;
// _GetNamespaceDecl tells them apart.
std::size_t CNSNode::_GetPrefix(unsigned short* buffer, std::size_t size) const {
    const xmlNsPtr ns = NodeOf(this)->ns;
    return ns != nullptr ? CopyToBuffer(ns->prefix, buffer, size) : 0;
}

const unsigned short* CNSNode::_GetPrefix() const {
    const xmlNsPtr ns = NodeOf(this)->ns;
    CDocument* document = _GetOwnerDocument();
    return ns != nullptr && document != nullptr
               ? document->ReadToBuffer(reinterpret_cast<const char*>(ns->prefix))
               : nullptr;
}

std::size_t CNSNode::_GetLocalName(unsigned short* buffer, std::size_t size) const {
    return CopyToBuffer(NodeOf(this)->name, buffer, size);
}

const unsigned short* CNSNode::_GetLocalName() const {
    CDocument* document = _GetOwnerDocument();
    return document != nullptr ? document->ReadToBuffer(reinterpret_cast<const char*>(NodeOf(this)->name))
                               : nullptr;
}

CNamespaceDecl* CNSNode::_GetNamespaceDecl() const {
    const xmlNodePtr node = NodeOf(this);
    return CNamespaceDecl::NsDeclFromHandle(node->ns, node->doc);
}

CUri* CNSNode::_GetNamespace() const {
    CNamespaceDecl* decl = _GetNamespaceDecl();
    return decl != nullptr ? decl->_GetNamespace() : nullptr;
}

// Compares the CUri objects and not their text, so another object with the same text does not
// match. No URI matches nodes without a namespace.
bool CNSNode::_HasNamespace(const CUri* uri) const {
    return _GetNamespace() == (ZAZ::IsValidPointer(uri) ? uri : nullptr);
}

bool CNSNode::_HasPrefix(const unsigned short* prefix) const {
    const xmlNsPtr ns = NodeOf(this)->ns;
    return EqualsText(ns != nullptr ? ns->prefix : nullptr, prefix);
}

bool CNSNode::_HasLocalName(const unsigned short* localName) const {
    return EqualsText(NodeOf(this)->name, localName);
}

// xmlSetNs just stores the pointer. It neither copies the declaration nor adds it to the element,
// so the declaration has to stay in scope of the node and outlive its use there.
CNamespaceDecl* CNSNode::_SetNamespaceDecl(CNamespaceDecl* decl) {
    if (!ZAZ::IsValidPointer(decl) || !decl->IsValid()) return nullptr;
    LibXml2().xmlSetNs(NodeOf(this), static_cast<xmlNsPtr>(decl->GetHandle()));
    return decl;
}

// Changes the local part alone; the prefix belongs to the namespace declaration and stays.
bool CNSNode::_SetLocalName(const unsigned short* localName) {
    const TUtf8 name = ToUtf8(localName);
    if (name == nullptr) return false;
    LibXml2().xmlNodeSetName(NodeOf(this), XmlText(name));
    return true;
}

// ------------------------------------------------------------------ CElement

CElement* CElement::ElementFromHandle(void* node) {
    return dynamic_cast<CElement*>(NodeFromHandle(node));
}

int CElement::Accept(IVisitor& visitor) {
    return visitor.Visit(*this);
}

// xmlHasProp compares local names and ignores namespaces, so with both p:id and id present the
// first in the list answers to "id". The result is 0 for a missing attribute and 1, for the
// terminator, for an empty value.
std::size_t CElement::_GetAttributeText(unsigned short* buffer, std::size_t size,
                                        const unsigned short* name) const {
    const TUtf8 utf8 = ToUtf8(name);
    if (utf8 == nullptr) return 0;
    return CopyToBuffer(ReadAttributeValue(LibXml2().xmlHasProp(NodeOf(this), XmlText(utf8))).get(), buffer,
                        size);
}

std::size_t CElement::_GetAttributeText(unsigned short* buffer, std::size_t size, const CUri* uri,
                                        const unsigned short* name) const {
    const TUtf8 utf8 = ToUtf8(name), href = UriText(uri);
    if (utf8 == nullptr) return 0;
    // No namespace asks for the attribute without one.
    const TXmlText value(
        ReadAttributeValue(LibXml2().xmlHasNsProp(NodeOf(this), XmlText(utf8), XmlText(href))));
    return CopyToBuffer(value.get(), buffer, size);
}

const unsigned short* CElement::GetAttributeText(const unsigned short* name) const {
    CDocument* document = IsValid() ? _GetOwnerDocument() : nullptr;
    const TUtf8 utf8 = ToUtf8(name);
    if (document == nullptr || utf8 == nullptr) return nullptr;
    // The value is a temporary that is freed after ReadToBuffer has copied it.
    return document->ReadToBuffer(reinterpret_cast<const char*>(
        ReadAttributeValue(LibXml2().xmlHasProp(NodeOf(this), XmlText(utf8))).get()));
}

const unsigned short* CElement::GetAttributeText(const CUri* uri, const unsigned short* name) const {
    CDocument* document = IsValid() ? _GetOwnerDocument() : nullptr;
    // The first call measures; the buffer must have its size before the second one writes.
    const std::size_t units = document != nullptr ? _GetAttributeText(nullptr, 0, uri, name) : 0;
    if (units == 0) return nullptr;
    document->SetBufferSize(units);
    return _GetAttributeText(document->GetBuffer(), units, uri, name) != 0 ? document->GetBuffer() : nullptr;
}

// xmlSetProp resolves a prefix that is in scope: "p:id" sets id in the namespace of p, and the
// getters by name then find it as "id". A missing value leaves the attribute empty.
bool CElement::SetAttributeText(const unsigned short* name, const unsigned short* value) {
    const TUtf8 utf8 = ToUtf8(name), text = ToUtf8(value);
    if (utf8 == nullptr) return false;
    // Setting an existing attribute frees the text nodes of its old value, and these may have
    // wrappers.
    EnsureThreadHooks();
    return LibXml2().xmlSetProp(NodeOf(this), XmlText(utf8), XmlText(text)) != nullptr;
}

bool CElement::SetAttributeText(const CNamespaceDecl* decl, const unsigned short* name,
                                const unsigned short* value) {
    return SetAttributeTextUTF8(decl, ToUtf8(name).get(), ToUtf8(value).get());
}

// Without a declaration the attribute is set outside any namespace.
bool CElement::SetAttributeTextUTF8(const CNamespaceDecl* decl, const char* name, const char* value) {
    if (name == nullptr) return false;
    const xmlNsPtr ns = ZAZ::IsValidPointer(decl) ? static_cast<xmlNsPtr>(decl->GetHandle()) : nullptr;
    EnsureThreadHooks();
    return LibXml2().xmlSetNsProp(NodeOf(this), ns, reinterpret_cast<const xmlChar*>(name),
                                  reinterpret_cast<const xmlChar*>(value)) != nullptr;
}

bool CElement::RemoveAttribute(const unsigned short* name) {
    const TUtf8 utf8 = ToUtf8(name);
    if (utf8 == nullptr) return false;
    EnsureThreadHooks();
    // libxml2 answers 0 for success, so an attribute that is not there gives false.
    return LibXml2().xmlUnsetProp(NodeOf(this), XmlText(utf8)) == 0;
}

bool CElement::RemoveAttribute(const CUri* uri, const unsigned short* name) {
    const TUtf8 utf8 = ToUtf8(name), href = UriText(uri);
    const xmlAttrPtr attribute =
        utf8 != nullptr ? AttributeOf(LibXml2().xmlHasNsProp(NodeOf(this), XmlText(utf8), XmlText(href)))
                        : nullptr;
    // A default from the DTD ends here too, as the element has no attribute of its own to remove.
    if (attribute == nullptr) return false;
    EnsureThreadHooks();
    return LibXml2().xmlRemoveProp(attribute) == 0;
}

// Answers none where _GetAttributeText may still find a default from the DTD.
CAttr* CElement::_GetAttribute(const unsigned short* name) const {
    const TUtf8 utf8 = ToUtf8(name);
    return utf8 != nullptr
               ? CAttr::AttrFromHandle(AttributeOf(LibXml2().xmlHasProp(NodeOf(this), XmlText(utf8))))
               : nullptr;
}

CAttr* CElement::_GetAttribute(const CUri* uri, const unsigned short* name) const {
    const TUtf8 utf8 = ToUtf8(name), href = UriText(uri);
    if (utf8 == nullptr) return nullptr;
    return CAttr::AttrFromHandle(
        AttributeOf(LibXml2().xmlHasNsProp(NodeOf(this), XmlText(utf8), XmlText(href))));
}

CAttr* CElement::_GetFirstAttribute() const {
    return CAttr::AttrFromHandle(NodeOf(this)->properties);
}

// The first attribute is tested here because _GetNextAttribute starts behind the one it is called
// on.
CAttr* CElement::_GetFirstAttributeNS(const CUri* uri) const {
    CAttr* first = _GetFirstAttribute();
    return first == nullptr || first->_HasNamespace(uri) ? first : first->_GetNextAttribute(uri);
}

// An element keeps no pointer to its last attribute, so the list is walked to its end.
CAttr* CElement::_GetLastAttribute() const {
    xmlAttrPtr last = NodeOf(this)->properties;
    while (last != nullptr && last->next != nullptr) last = last->next;
    return CAttr::AttrFromHandle(last);
}

CAttr* CElement::_GetLastAttributeNS(const CUri* uri) const {
    CAttr* last = _GetLastAttribute();
    return last == nullptr || last->_HasNamespace(uri) ? last : last->_GetPreviousAttribute(uri);
}

bool CElement::_HasAttributesExceptAllNS(const ZAZ::CPtrArray<const CUri*>& uris) const {
    for (xmlAttrPtr attribute = NodeOf(this)->properties; attribute != nullptr; attribute = attribute->next) {
        const CUri* uri = CAttr::AttrFromHandle(attribute)->_GetNamespace();
        // Find answers size() when the URI is not in the list. Attributes without a namespace are
        // passed over: with the URI of x listed, an element with id and x:a gives false, and one
        // more attribute y:b from another namespace makes it true.
        if (uri != nullptr && uris.Find(uri) == uris.size()) return true;
    }
    return false;
}

// Adds the declaration to this element without moving the element into the namespace; that takes
// _SetNamespaceDecl. No prefix declares the default namespace. If the element already declares the
// prefix, libxml2 refuses and the answer is none.
CNamespaceDecl* CElement::_DeclareNamespace(CUri* uri, const unsigned short* prefix) {
    const TUtf8 href = UriText(uri), name = ToUtf8(prefix);
    const xmlNsPtr ns = LibXml2().xmlNewNs(NodeOf(this), XmlText(href), XmlText(name));
    return ns != nullptr ? new CNamespaceDecl(ns, uri) : nullptr;
}

CElement* CElement::_GetFirstChildElement() const {
    return ElementFromHandle(LibXml2().xmlFirstElementChild(NodeOf(this)));
}

CElement* CElement::_GetLastChildElement() const {
    return ElementFromHandle(LibXml2().xmlLastElementChild(NodeOf(this)));
}

CElement* CElement::_GetNextSiblingElement() const {
    return ElementFromHandle(Next(NodeOf(this)));
}

CElement* CElement::_GetPreviousSiblingElement() const {
    return ElementFromHandle(Previous(NodeOf(this)));
}

// The parent of a root element is the document and that of a top node in a fragment is the
// fragment, so the type test answers none for both.
CElement* CElement::_GetParentElement() const {
    const xmlNodePtr parent = NodeOf(this)->parent;
    return parent != nullptr && parent->type == XML_ELEMENT_NODE ? ElementFromHandle(parent) : nullptr;
}

CElement* CElement::_GetFirstChildElement(const CUri* uri) const {
    return FindElement(LibXml2().xmlFirstElementChild(NodeOf(this)), Next, uri);
}

CElement* CElement::_GetLastChildElement(const CUri* uri) const {
    return FindElement(LibXml2().xmlLastElementChild(NodeOf(this)), Previous, uri);
}

// Starts at the next sibling, as FindElement would otherwise answer this element itself when it
// matches.
CElement* CElement::_GetNextSiblingElement(const CUri* uri) const {
    return FindElement(Next(NodeOf(this)), Next, uri);
}

CElement* CElement::_GetPreviousSiblingElement(const CUri* uri) const {
    return FindElement(Previous(NodeOf(this)), Previous, uri);
}

CElement* CElement::_GetFirstChildElement(const CUri* uri, const unsigned short* localName) const {
    return FindElement(LibXml2().xmlFirstElementChild(NodeOf(this)), Next, uri, localName);
}

CElement* CElement::_GetLastChildElement(const CUri* uri, const unsigned short* localName) const {
    return FindElement(LibXml2().xmlLastElementChild(NodeOf(this)), Previous, uri, localName);
}

CElement* CElement::_GetNextSiblingElement(const CUri* uri, const unsigned short* localName) const {
    return FindElement(Next(NodeOf(this)), Next, uri, localName);
}

CElement* CElement::_GetPreviousSiblingElement(const CUri* uri, const unsigned short* localName) const {
    return FindElement(Previous(NodeOf(this)), Previous, uri, localName);
}

CElement* CElement::_AppendNewChildElementNS(const CNamespaceDecl* decl, const unsigned short* name) {
    // Without a declaration the child must end up without namespace. xmlNewChild would give it the
    // parent's, so it is created on its own and then appended.
    if (!ZAZ::IsValidPointer(decl) || !decl->IsValid()) {
        CDocument* document = _GetOwnerDocument();
        CElement* child = document != nullptr ? document->CreateElement(name) : nullptr;
        return child != nullptr ? dynamic_cast<CElement*>(AppendChild(child)) : nullptr;
    }
    const TUtf8 utf8 = ToUtf8(name);
    if (utf8 == nullptr) return nullptr;
    return ElementFromHandle(LibXml2().xmlNewChild(NodeOf(this), static_cast<xmlNsPtr>(decl->GetHandle()),
                                                   XmlText(utf8), nullptr));
}

CElement* CElement::_AppendNewChildElementSameNS(const unsigned short* name) {
    const TUtf8 utf8 = ToUtf8(name);
    return utf8 != nullptr
               ? ElementFromHandle(LibXml2().xmlNewChild(NodeOf(this), nullptr, XmlText(utf8), nullptr))
               : nullptr;
}

// Looks at direct text children only; CDATA sections, entity references and text inside child
// elements do not count.
bool CElement::_ContainsNonWhitespaceText() const {
    for (xmlNodePtr child = NodeOf(this)->children; child != nullptr; child = child->next)
        if (child->type == XML_TEXT_NODE && !LibXml2().xmlIsBlankNode(child)) return true;
    return false;
}

void CElement::OnAddContextInfo(ZAZ::CContextError* error) {
    if (const CNode* child = ChildOf(*error)) {
        ZAZ::CErrorProperties& properties = error->GetProperties();
        // The new segment goes in front of what inner elements have added. For an error at
        // attribute id of the child b, the path "@id" becomes "b/@id" here, and the next element
        // outwards puts its own segment before that.
        TText path = PathSegment(NodeOf(this), child);
        if (const ZAZ::CErrorProperty* old = properties.Find("XPath")) {
            path += static_cast<unsigned short>('/');
            path += old->GetString();
        }
        properties.Set("XPath", new ZAZ::CStrErrorProperty(static_cast<const unsigned short*>(path)));
    }
    CNode::OnAddContextInfo(error);
}

}  // namespace XML
